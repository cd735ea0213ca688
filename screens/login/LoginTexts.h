#pragma once
// What the login screens say to the user when they refuse input, and the
// checks behind those refusals. One place, so the screens and their tests
// read the same texts.

namespace login_text {

inline constexpr char kEnterNickname[] = "You Must Enter a Nickname";
inline constexpr char kNicknameAlphanumeric[] = "Nicknames must be alphanumeric";
inline constexpr char kNoGames[] = "You must use SETUP to tell Parlomex what games you have";
inline constexpr char kEnterPassword[] = "You Must Enter a Password";
inline constexpr char kPasswordAlphanumeric[] = "Passwords must be alphanumeric";
inline constexpr char kStoringPasswordFailed[] = "Error storing password";
inline constexpr char kEnterBoth[] = "You Must Enter a Nickname and Password";
inline constexpr char kUsersIniFailed[] = "Unable to update users.ini";
inline constexpr char kSerialPortFailed[] = "Error configuring serial port";
inline constexpr char kRegisterNoPassword[] = "You must enter a passowrd";
inline constexpr char kDetailsNotRead[] =
    "Your details have not been read, so they cannot be saved";
inline constexpr char kUserCancelled[] = "User Cancelled";
inline constexpr char kConnectFailed[] = "Connection to Parlomex Failed";
inline constexpr char kProtocolError[] = "Protocol Error";

} // namespace login_text

// The longest nickname and password the service keeps (the player record's
// buffers less their NUL).
inline constexpr int kNicknameLength = 20;
inline constexpr int kPasswordLength = 8;

// 0 when every character is an ASCII letter, digit or blank (an empty text
// passes), -1 at the first other one.
int isAlphanumericName(const char* text);

// A nickname the service, the search keys and users.ini can all carry: a
// letter first, then letters, digits, '_' and blanks.
bool isValidNickname(const char* text);

// ASCII a-z to upper case in place; other characters stay.
void upcaseInPlace(char* text);
