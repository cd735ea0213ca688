#pragma once
// The base of every screen: a Process holding the screen's widgets in fifteen
// typed lists (not owned: the screen deletes its widgets) and the standard
// reactions to the mouse, the keys, Mgrey and Mrestore. A screen handles the
// messages it knows and passes the rest to Panel::service.

#include "framework/Process.h"
#include "framework/PtrVector.h"

class Button;
class DataEntry;
class DateRangeField;
class Field;
class IntRangeField;
class ListBox;
class MonthConstField;
class Port;
class Router;
class ScrollBox;
class Slider;
class TextBox;
struct Point;

class Panel : public Process {
public:
    Panel();
    ~Panel() override;

    void service(Message* m) override;
    // Never overridden and never called.
    virtual void hook(void*) {}
    // Shows every listed widget, list by list.
    virtual void redraw();

    PtrVectorOf<Button> buttons;
    PtrVectorOf<Button> radioGroup1;
    PtrVectorOf<Button> radioGroup2;
    PtrVectorOf<Button> toggles;
    PtrVectorOf<DataEntry> entries;
    PtrVectorOf<DataEntry> shownEntries;
    PtrVectorOf<Field> fields;
    PtrVectorOf<Field> shownFields;
    PtrVectorOf<TextBox> textBoxes;
    PtrVectorOf<ListBox> listBoxes;
    PtrVectorOf<ScrollBox> scrollBoxes;
    PtrVectorOf<Slider> sliders;
    PtrVectorOf<IntRangeField> intRangeFields;
    PtrVectorOf<MonthConstField> monthConstFields;
    PtrVectorOf<DateRangeField> dateRangeFields;
    Field* focusField = nullptr;
    TextBox* focusTextBox = nullptr;
    DataEntry* focusEntry = nullptr;

private:
    void mouseDown(Point p);
    void mouseUp();
    void mouseMove(Point p);
    void keyPressed(int key);
    void grey();
    void restore();
};

// A Panel with a port on the mouse router, so the pointer moves while no
// screen is open.
class MousePanel : public Panel {
public:
    explicit MousePanel(Router* mouseRouter);
    ~MousePanel() override;
    void service(Message* m) override;
    void stop();

    Port* mousePort = nullptr;
};
