#pragma once
// The client API: the px calls of the shell and the screens. Database and
// list calls send their request at once; lobby and play calls post a
// U-message for the deepest process of the chain; answers come back later on
// router "A". Connect, disconnect, login and register block while pumping
// the API's routers. Failures leave their text in apiErrorText.

#include "service/ApiState.h"
#include "service/Browser.h"
#include "service/Chunks.h"
#include "service/Records.h"

#include <cstdint>

// One event of pxGetEvent: a code and the fields of its group.
struct PxEvent {
    std::uint8_t code;
    union {
        struct {
            const char* text;
        } error; // 1
        struct {
            std::int32_t fid, seq, size;
        } open; // 2
        struct {
            std::int32_t fid;
            void* record; // lent by the browser; null after the last record
        } next;           // 3
        struct {
            std::int32_t fid, seq;
        } close; // 4
        struct {
            char table[41];
            void* record; // dbReplyRecord
        } db;             // 5-8
        struct {
            std::int32_t id;
        } game; // 9, 11
        struct {
            const std::uint8_t* data;
            std::int32_t length;
            std::int16_t destination, source;
        } packet; // 10
        struct {
            std::int32_t id;
            char nick[21];
        } choice; // 12, 14-18
        struct {
            std::int32_t id;
        } retract; // 13
        struct {
            std::int32_t roomId;
        } lockin; // 19
        struct {
            std::int32_t id;
            char nick[21];
            char reason[128];
        } left; // 21
        struct {
            std::int32_t id, status;
            char nick[21];
        } arrived; // 22
        struct {
            char nick[21];
            char text[128];
        } message; // 25
        struct {
            std::int32_t pid;
            char name[16];
            char value[16];
        } param; // 26
    } u;
};

enum PxEventCode : std::uint8_t {
    PxNone = 0,
    PxError,
    PxOpen,
    PxNext,
    PxClose,
    PxCreate,
    PxFind,
    PxUpdate,
    PxDelete,
    PxGameId,
    PxGamePacket,
    PxGameEnded,
    PxOffer,
    PxRetract,
    PxRetraction,
    PxAccept,
    PxSelect,
    PxReject,
    PxDeselect,
    PxLockin,
    PxLockout,
    PxLeft,
    PxArrived,
    PxWithdrawn,
    PxCancel,
    PxMessage,
    PxSetparam,
    PxStart,
    PxPlay,
    PxEndplay,
};

// Bits of the result of pumpEvents.
enum PumpBit : int { PumpEof = 1, PumpInterrupted = 2, PumpUnavailable = 4 };

int pxInit();
int pxExit();
// Only sets the interrupted flag; safe in a signal handler.
void pxBreak();
int pumpEvents();

int pxConnect();
int pxDisconnect();
int pxLogin(const char* nickname, const char* password, player* record);
int pxRegister(player* record);

int pxFileOpen(int type, int fid, const char* name, const char* filter);
int pxFileRead(int fid);
int pxFileClose(int fid);

int pxCreate(int code, const void* record);
int pxFind(int code, const void* record);
int pxUpdate(int code, const void* record);
int pxDelete(int code, const void* record);

int pxOffer(std::int32_t id);
int pxRetract(std::int32_t id);
int pxAccept(std::int32_t id, const char* nickname);
int pxReject(std::int32_t id, const char* nickname);
int pxLockin(std::int32_t id);
int pxLockout();
int pxCancel();
int pxMessage(const char* nickname, const char* text);
int pxSetParam(const char* name, const char* value);
int pxStart();
int pxPlay(char mode);

int pxGetEvent(PxEvent* event);
int pxGameWrite(const void* data, int length, int destination);
int pxGameEnd();
int pxGameLeave();
int setGameDataMode(int mode);

// The record an A-message refers to, by the answer's table name or file id.
void* recordOfAnswer(const char* table, std::int32_t handle);
