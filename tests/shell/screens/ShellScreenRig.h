#pragma once
// The screen rig in a fresh folder of the test's own, where the screens read
// and write their files, and a few ways to look into a screen's widgets and at
// what its owner was told.

#include "ScreenRig.h"
#include "tests/shell/ShellFixture.h"
#include "tests/shell/TempFolder.h"

#include "framework/Messages.h"
#include "html/HtmlResources.h"
#include "shell/InitHtmlResources.h"
#include "ui/Button.h"
#include "ui/DisplayContext.h"
#include "ui/Field.h"
#include "ui/ListBox.h"
#include "ui/Panel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

class ShellScreenTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        // The rig opens the resources from its own folder, then the test works here.
        rig_ = std::make_unique<ScreenRig>();
        std::filesystem::current_path(folder_);
        // What the page screens' viewers draw with.
        ASSERT_EQ(initHtmlResources(displayContext->normalFont, displayContext->highFont,
                                    displayContext->hotFont),
                  nullptr);
    }
    void TearDown() override {
        htmlResources = HtmlResources{};
        rig_.reset();
        TempFolderTest::TearDown();
    }

    ScreenRig& rig() { return *rig_; }
    RecordingOwner& owner() { return rig_->owner(); }
    // Plays a script a line at a time, so that a click's messages have all
    // reached the screen before the next line's input is given.
    void act(const std::string& script) {
        std::istringstream lines(script);
        for (std::string line; std::getline(lines, line);)
            rig_->play(line + "\n");
    }

    // The problems the owner was told, each as "text,level", in order.
    std::vector<std::string> reports() const {
        std::vector<std::string> out;
        for (const std::string& line : rig_->owner().got()) {
            if (line.rfind("Mdisperror[", 0) != 0) continue;
            std::size_t open = line.find("][") + 2;
            std::string body = line.substr(open, line.size() - open - 1);
            std::size_t level = body.rfind(',');
            std::size_t sender = body.rfind(',', level - 1);
            out.push_back(body.substr(0, sender) + body.substr(level));
        }
        return out;
    }

    std::unique_ptr<ScreenRig> rig_;
};

// With the client API up, so screens can open their port on "A" and the API's
// trace can be read.
class ApiScreenTest : public ShellScreenTest {
protected:
    void SetUp() override {
        ShellScreenTest::SetUp();
        ASSERT_EQ(pxInit(), 0);
        trace_ = std::make_unique<TraceCapture>();
    }
    void TearDown() override {
        closeScreens();
        rig().pump();
        trace_.reset();
        pxExit();
        ShellScreenTest::TearDown();
    }
    // The test's screens go before the API.
    virtual void closeScreens() {}

    std::unique_ptr<TraceCapture> trace_;
};

// The lines a list box shows.
inline std::vector<std::string> linesOf(ListBox* box) {
    std::vector<std::string> out;
    for (int i = 0; i < box->GetLines(); ++i)
        out.emplace_back(box->GetField(i));
    return out;
}

template <class T>
T* named(const PtrVectorOf<T>& list, const char* name) {
    for (T* w : list)
        if (std::strcmp(w->name, name) == 0) return w;
    ADD_FAILURE() << "no widget " << name;
    return nullptr;
}

inline ListBox* listNamed(const Panel& p, const char* name) {
    return named(p.listBoxes, name);
}

// A field of the focus list or of the shown-only list.
inline Field* fieldNamed(const Panel& p, const char* name) {
    for (const PtrVectorOf<Field>* list : {&p.fields, &p.shownFields})
        for (Field* f : *list)
            if (std::strcmp(f->name, name) == 0) return f;
    ADD_FAILURE() << "no field " << name;
    return nullptr;
}

inline std::string textOf(const Panel& p, const char* name) {
    Field* f = fieldNamed(p, name);
    return f != nullptr ? f->GetText() : "";
}
