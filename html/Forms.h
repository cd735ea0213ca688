#pragma once
// Forms and links: the layout and display of the controls (text fields, radio
// buttons, check boxes, submit buttons, selection lists, text areas), the
// click handlers of patches, and the form data sent with a submission.

#include "html/Page.h"

#include <string>

class BitMap;
class Field;
class ScrollBox;
class TextBox;
struct Element;

// At most one of them is set; they point into the shown page's widgets.
extern Field* focusedField;
extern TextBox* focusedTextArea;

inline constexpr std::size_t kMaxFormData = 8191;

void r_input(Element* element);
void r_select(Element* element);
void r_textarea(Element* element);
Patch* controlPatch(Page* page, Element* element, const char* name, BitMap* up, BitMap* down);

void d_input(Page* page, Stripe* stripe, Patch* patch);
void d_select(Page* page, Stripe* stripe, Patch* patch);
void d_textarea(Page* page, Stripe* stripe, Patch* patch);
// Stops the controls that the page's last drawing showed from drawing.
void haltControls(Page* page);
// Takes the focus from the focused field or text area, which are told.
void dropFocus();
// The same without drawing, for a focus on a page out of view: the one below
// a new page, or another viewer's that this one covers.
void forgetFocus();

// A patch's click handler; every handler is one of those below.
ClickHandler patchClick(const Patch* patch);
void setPatchClick(Patch* patch, ClickHandler click);

int noClick(Display* display, Patch* patch, int event, Point screen, Button** pressed);
int linkClick(Display* display, Patch* patch, int event, Point screen, Button** pressed);
int inputClick(Display* display, Patch* patch, int event, Point screen, Button** pressed);
int selectClick(Display* display, Patch* patch, int event, Point screen, Button** pressed);
int textareaClick(Display* display, Patch* patch, int event, Point screen, Button** pressed);
int submitClick(Display* display, Patch* patch, int event, Point screen, Button** pressed);

void clearRadioGroup(Element* first, const char* name);
// Lines of name=value in document order, at most kMaxFormData characters.
void collectFormData(Element* first, std::string& buffer);
void selectFormValue(Element* select, ScrollBox* box, std::string& buffer);
void appendFormText(std::string& buffer, const char* text);
int listCanScrollUp(ScrollBox* box);
int listCanScrollDown(ScrollBox* box);

// The URL part of a link element that is an A with its anchor object; null
// for anything else.
const char* linkUrl(const Element* link);
