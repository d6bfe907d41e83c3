// The settings of the main window on headless controls: key capture, the
// mouse action, the excluded-program list and the start-at-logon value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "texts/Texts.h"
#include "common/MouseActionCases.h"
#include "form/FormOnFakes.h"
#include "app/ExcludedPrograms.h"

namespace drovaly {
namespace {

using fakes::FakeOpenDialog;
using fakes::FormOnFakes;
using Result = IOpenFileDialog::Result;

// Wraps one key message in a Msg with a zero window handle and feeds it to the form's
// application-level message hook. Every call also checks that the hook leaves handled false,
// whether or not the key was captured, so capture never consumes the message.
void KeyDown(FormOnFakes& f, std::uint32_t message, std::uintptr_t vk, std::intptr_t lParam) {
    Msg msg{0, message, vk, lParam};
    bool handled = false;
    f.form.ApplicationEvents2Message(msg, handled);
    EXPECT_FALSE(handled);
}

// Edit1 fills TriggerKey, while Edit3 to Edit5 fill ComboKeys 0 to 2. In those three rows
// TriggerKey stays 27, the Esc value FormCreate starts with, and every other combo slot stays 0.
TEST(KeyCapture, EachFieldStoresTheKeyInItsSlotAndGivesTheFocusAway) {
    struct Row {
        const char* name;
        TEdit TForm1::*field;
        VirtualKey expected[4];  // TriggerKey, ComboKeys 0..2
    } rows[] = {
        {"実行キー 1", &TForm1::Edit1, {17, 0, 0, 0}},
        {"実行キー 2, first", &TForm1::Edit3, {27, 17, 0, 0}},
        {"実行キー 2, second", &TForm1::Edit4, {27, 0, 17, 0}},
        {"実行キー 2, third", &TForm1::Edit5, {27, 0, 0, 17}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FormOnFakes f;
        ASSERT_TRUE(f.form.FormCreate());
        TEdit& field = f.form.*row.field;
        f.keyboard.focus = field.Handle();
        // The fake keyboard looks up key names by the lParam of the message. So pressing vk 17
        // with 0x001D0001 puts the text "Ctrl" in the field, and the slot receives 17.
        f.keyboard.names[0x001D0001] = "Ctrl";
        KeyDown(f, kWmKeyDown, 17, 0x001D0001);
        EXPECT_EQ(f.form.Trigger.Settings().TriggerKey, row.expected[0]);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(f.form.Trigger.Settings().ComboKeys[k], row.expected[k + 1]);
        EXPECT_EQ(field.Text(), "Ctrl");
        // After a capture the focus moves to Button3. That is why the 'A' key that follows reaches
        // no field and changes neither the text nor the slot.
        EXPECT_EQ(f.keyboard.focus, f.form.Button3.Handle());

        // The focus has gone: the next key is not captured.
        KeyDown(f, kWmKeyDown, 65, 0x001E0001);
        EXPECT_EQ(field.Text(), "Ctrl");
        EXPECT_EQ(f.form.Trigger.Settings().TriggerKey, row.expected[0]);
    }
}

// Every row sends vk 18 with the same lParam. Nothing may be captured: combo slot 0 stays 0, Edit3
// keeps its kNone text, and the focus does not move.
TEST(KeyCapture, WhatIsNotCaptured) {
    struct Row {
        const char* name;
        std::uint32_t message;
        bool focusInField;
    } rows[] = {
        {"Alt, F10 and keys with Alt arrive as WM_SYSKEYDOWN", kWmSysKeyDown, true},
        {"a key release", kWmKeyUp, true},
        {"a key while no field has the focus", kWmKeyDown, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FormOnFakes f;
        ASSERT_TRUE(f.form.FormCreate());
        // ListView1 is used as a focused control that is not one of the four key fields.
        f.keyboard.focus = row.focusInField ? f.form.Edit3.Handle() : f.form.ListView1.Handle();
        const Hwnd32 focusBefore = f.keyboard.focus;
        KeyDown(f, row.message, 18, 0x20380001);
        EXPECT_EQ(f.form.Trigger.Settings().ComboKeys[0], 0);
        EXPECT_EQ(f.form.Edit3.Text(), texts::kNone);
        EXPECT_EQ(f.keyboard.focus, focusBefore);
    }
}

// A key whose lParam has no entry in the fake's name table is still stored in its slot (0xE8
// here), but the field's text is left empty.
TEST(KeyCapture, AKeyWithoutANameLeavesTheFieldEmpty) {
    FormOnFakes f;
    ASSERT_TRUE(f.form.FormCreate());
    f.keyboard.focus = f.form.Edit1.Handle();
    KeyDown(f, kWmKeyDown, 0xE8, 0);
    EXPECT_EQ(f.form.Trigger.Settings().TriggerKey, 0xE8);
    EXPECT_EQ(f.form.Edit1.Text(), "");
}

// The window belongs to no process and nothing excludes it, so only the trigger key should toggle
// it.
TEST(KeyCapture, ACapturedKeyReplacesEscAsTheTrigger) {
    FormOnFakes f;
    ASSERT_TRUE(f.form.FormCreate());
    Hwnd32 w = f.desktop.AddWindow({});
    f.keyboard.focus = f.form.Edit1.Handle();
    f.keyboard.names[0x003C0001] = "F2";
    KeyDown(f, kWmKeyDown, 113, 0x003C0001);
    // Raw keyboard input with vk 27 (Esc) must no longer hide the window once F2 (113) has been
    // captured into Edit1. The next delivery, vk 113, does hide it.
    f.Deliver({kRimTypeKeyboard, 27, kWmKeyDown, 0});
    EXPECT_TRUE(f.desktop.Visible(w)) << "Esc still triggers";
    f.Deliver({kRimTypeKeyboard, 113, kWmKeyDown, 0});
    EXPECT_FALSE(f.desktop.Visible(w));
}

// Each button clears exactly one pair: Button4 clears Edit1 and TriggerKey, and Button5 to Button7
// clear Edit3 to Edit5 and ComboKeys 0 to 2. All other fields and slots keep their values.
TEST(KeyCapture, ClearButtonsEmptyTheirFieldAndSlotOnly) {
    struct Row {
        TButton TForm1::*button;
        TEdit TForm1::*field;
        int slot;  // -1: TriggerKey
    } rows[] = {
        {&TForm1::Button4, &TForm1::Edit1, -1},
        {&TForm1::Button5, &TForm1::Edit3, 0},
        {&TForm1::Button6, &TForm1::Edit4, 1},
        {&TForm1::Button7, &TForm1::Edit5, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.slot);
        FormOnFakes f;
        ASSERT_TRUE(f.form.FormCreate());
        // The distinct values 65 to 68 make it possible to tell which slot a click cleared.
        // Setting all four fields to "K" does the same for the texts.
        f.form.Trigger.SetSettings({65, {66, 67, 68}});
        for (TEdit* e : {&f.form.Edit1, &f.form.Edit3, &f.form.Edit4, &f.form.Edit5})
            e->SetText("K");
        // The single key pressed and held: its latch is cleared.
        f.input.keysDown.insert(65);
        f.Deliver({kRimTypeKeyboard, 65, kWmKeyDown, 0});
        ASSERT_EQ(f.form.Trigger.TriggerKeyArmed(), 0);
        // The focus is put on the button before the click so the test can later confirm that
        // clearing does not move it.
        f.keyboard.focus = (f.form.*row.button).Handle();
        (f.form.*row.button).Click();
        EXPECT_EQ((f.form.*row.field).Text(), texts::kNone);
        const VirtualKey expected[4] = {65, 66, 67, 68};
        // With slot -1, only TriggerKey drops to 0. Otherwise TriggerKey keeps 65, and only
        // ComboKeys[slot] drops to 0.
        EXPECT_EQ(f.form.Trigger.Settings().TriggerKey, row.slot == -1 ? 0 : expected[0]);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(f.form.Trigger.Settings().ComboKeys[k], row.slot == k ? 0 : expected[k + 1]);
        EXPECT_EQ(f.form.Trigger.TriggerKeyArmed(), 0) << "the latches are left as they are";
        EXPECT_EQ(f.keyboard.focus, (f.form.*row.button).Handle());
    }
}

// Each row comes from the shared mouse-action table. It gives the item index, the mask and
// double-or-down values that item must store, and whether choosing it moves the focus to Button3.
TEST(MouseAction, EachItemSetsBothFields) {
    for (const mousecases::MouseActionRow& row : mousecases::MouseActionRows()) {
        SCOPED_TRACE(row.index);
        FormOnFakes f;
        ASSERT_TRUE(f.form.FormCreate());
        // A mouse action other than every row's, and three matching clicks
        // 400 ms apart (neither a reset of the count nor a double click).
        f.form.Trigger.SetSettings({27, {0, 0, 0}, 99, 7});
        for (std::uint32_t tick : {434u, 834u, 1234u}) {
            f.input.tick = tick;
            f.Deliver({kRimTypeMouse, 0, 0, 2});
        }
        // These preconditions pin the click state (last tick 1234, count 3). After the selection,
        // the same checks show that changing the action leaves this state untouched.
        ASSERT_EQ(f.form.Trigger.LastMouseTick(), 1234u);
        ASSERT_EQ(f.form.Trigger.MouseClickCount(), 3);
        f.keyboard.focus = f.form.ComboBox1.Handle();
        // SelectedByUser raises the change event, unlike SetItemIndex further down.
        f.form.ComboBox1.SelectedByUser(row.index);
        EXPECT_EQ(f.form.Trigger.Settings().MouseButtonMask, row.mask);
        EXPECT_EQ(f.form.Trigger.Settings().MouseDoubleOrDown, row.doubleOrDown);
        EXPECT_EQ(f.keyboard.focus,
                  row.focusMoved ? f.form.Button3.Handle() : f.form.ComboBox1.Handle());
        EXPECT_EQ(f.form.Trigger.LastMouseTick(), 1234u);
        EXPECT_EQ(f.form.Trigger.MouseClickCount(), 3);
    }
}

TEST(MouseAction, TypingIntoTheBoxOrSettingTheIndexFromCodeChangesNothing) {
    FormOnFakes f;
    ASSERT_TRUE(f.form.FormCreate());
    // Typing into the box resets its index to -1. The mouse fields keep the values they had before
    // the typing (mask 1, double-or-down 1).
    f.form.ComboBox1.SelectedByUser(2);
    f.form.ComboBox1.TypedByUser();
    EXPECT_EQ(f.form.ComboBox1.ItemIndex(), -1);
    EXPECT_EQ(f.form.Trigger.Settings().MouseButtonMask, 1u);
    EXPECT_EQ(f.form.Trigger.Settings().MouseDoubleOrDown, 1);
    f.form.ComboBox1.SetItemIndex(3);  // raises no change event
    EXPECT_EQ(f.form.Trigger.Settings().MouseButtonMask, 1u);
    // An index outside the item list leaves the box with no selection (-1).
    f.form.ComboBox1.SetItemIndex(42);
    EXPECT_EQ(f.form.ComboBox1.ItemIndex(), -1);
}

// The split happens at the last real backslash. A bare root keeps its backslash in the directory
// ("C:\\", "\\"), a drive with no backslash keeps only "C:", and a path with no backslash gets an
// empty directory. A trailing backslash gives an empty file name.
TEST(ExcludedPrograms, PathsSplitIntoFileNameAndDirectory) {
    struct Row {
        std::string path;
        std::string fileName;
        std::string directory;
    } rows[] = {
        {"C:\\Tools\\app.exe", "app.exe", "C:\\Tools"},
        {"C:\\app.exe", "app.exe", "C:\\"},
        {"C:app.exe", "app.exe", "C:"},
        {"C:\\Program Files\\My Tool\\tool.exe", "tool.exe", "C:\\Program Files\\My Tool"},
        {"\\\\server\\share\\app.exe", "app.exe", "\\\\server\\share"},
        {"\\app.exe", "app.exe", "\\"},
        {"app.exe", "app.exe", ""},
        {"C:\\Tools\\", "", "C:\\Tools"},
        // 表 is 95 5C: its second byte is no backslash.
        {"C:\\\x95\x5C\\app.exe", "app.exe", "C:\\\x95\x5C"},
        {"C:\\\x95\x5C.exe", "\x95\x5C.exe", "C:\\"},
        {"C:\\\x83\x5C\x83\x74\x83\x67\\\x95\x5C.exe", "\x95\x5C.exe",
         "C:\\\x83\x5C\x83\x74\x83\x67"},
        // ソ (83 5C) ends the folder name, then the real backslash.
        {"D:\\\x83\x5C\\a.exe", "a.exe", "D:\\\x83\x5C"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        PathParts parts = SplitPath(row.path);
        EXPECT_EQ(parts.fileName, row.fileName);
        EXPECT_EQ(parts.directory, row.directory);
    }
}

// A fixture whose constructor already runs FormCreate. ExpectPaired requires one list row per
// excluded path, in the same order. Row i's caption and sub-item must equal SplitPath of path i,
// so any deletion that removes a row and a path at different indexes fails here.
struct ListCase : FormOnFakes {
    ListCase() { EXPECT_TRUE(form.FormCreate()); }
    void ExpectPaired() {
        ASSERT_EQ(form.ListView1.RowCount(), static_cast<int>(form.Hider.ExcludedPaths().size()));
        for (int i = 0; i < form.ListView1.RowCount(); ++i) {
            PathParts parts = SplitPath(form.Hider.ExcludedPaths()[i]);
            EXPECT_EQ(form.ListView1.Rows()[i].caption, parts.fileName) << "row " << i;
            EXPECT_EQ(form.ListView1.Rows()[i].subItem, parts.directory) << "row " << i;
        }
    }
};

TEST(ExcludedPrograms, AddAndDeleteKeepRowsAndPathsPaired) {
    ListCase c;
    // The same path is chosen twice on purpose: adding does not remove duplicates, and each copy
    // gets its own row.
    c.openDialog.answers = {{Result::Chosen, "C:\\a\\one.exe"},
                            {Result::Chosen, "C:\\b\\two.exe"},
                            {Result::Chosen, "C:\\a\\one.exe"},
                            {Result::Chosen, "D:\\three.exe"}};
    for (int i = 0; i < 4; ++i) c.form.Button1.Click();
    EXPECT_EQ(c.openDialog.filters[0], texts::kExeFilter);
    EXPECT_EQ(c.form.Hider.ExcludedPaths(),
              (std::vector<std::string>{"C:\\a\\one.exe", "C:\\b\\two.exe", "C:\\a\\one.exe",
                                        "D:\\three.exe"}));
    c.ExpectPaired();

    c.form.ListView1.SelectedByUser(1);
    // Deleting the selected row 1 removes two.exe from both the list and the paths, which shifts
    // the later entries down by one.
    c.form.Button2.Click();
    EXPECT_EQ(c.form.Hider.ExcludedPaths(),
              (std::vector<std::string>{"C:\\a\\one.exe", "C:\\a\\one.exe", "D:\\three.exe"}));
    c.ExpectPaired();

    // One of two equal entries goes; the program stays excluded.
    c.form.ListView1.SelectedByUser(0);
    // vk 46 is Delete. It still deletes with the Shift bit set in the second argument.
    c.form.ListView1.KeyDownByUser(46, 1 /* Shift */);
    EXPECT_EQ(c.form.Hider.ExcludedPaths(),
              (std::vector<std::string>{"C:\\a\\one.exe", "D:\\three.exe"}));
    c.ExpectPaired();

    // The popup menu's items run the same handlers.
    c.form.ListView1.SelectedByUser(1);
    // Popup item 1 deletes and popup item 0 adds, each going through the same path as Button2 and
    // Button1.
    c.form.PopupMenu2.items[1].OnClick();
    EXPECT_EQ(c.form.Hider.ExcludedPaths(), std::vector<std::string>{"C:\\a\\one.exe"});
    c.openDialog.answers = {{Result::Chosen, "E:\\x.exe"}};
    c.form.PopupMenu2.items[0].OnClick();
    EXPECT_EQ(c.form.Hider.ExcludedPaths().back(), "E:\\x.exe");
    c.ExpectPaired();
}

TEST(ExcludedPrograms, WhatAddsOrDeletesNothing) {
    ListCase c;
    c.form.AddExcludedProgram("C:\\a.exe");
    // A cancelled dialog must add nothing and show no message box.
    c.openDialog.answers = {{Result::Cancelled, ""}};
    c.form.Button1.Click();
    EXPECT_EQ(c.form.Hider.ExcludedPaths().size(), 1u) << "a cancelled dialog added something";
    EXPECT_TRUE(c.boxes.shown.empty());

    // With no row selected, all three ways to delete (Button2, the Delete key and the popup item)
    // leave the single path in place.
    c.form.ListView1.SelectedByUser(-1);
    c.form.Button2.Click();
    c.form.ListView1.KeyDownByUser(46, 0);
    c.form.PopupMenu2.items[1].OnClick();
    EXPECT_EQ(c.form.Hider.ExcludedPaths().size(), 1u) << "deleted with no row selected";

    c.form.ListView1.SelectedByUser(0);
    // vk 45 (Insert) on a selected row neither adds nor removes anything.
    c.form.ListView1.KeyDownByUser(45 /* Insert */, 0);
    EXPECT_EQ(c.form.Hider.ExcludedPaths().size(), 1u);
    c.ExpectPaired();
}

TEST(ExcludedPrograms, APathCodePage932CannotHoldIsRefusedWithAMessage) {
    ListCase c;
    // A NotStorable answer adds neither a path nor a row, and shows exactly one box with the error
    // caption.
    c.openDialog.answers = {{Result::NotStorable, ""}};
    c.form.Button1.Click();
    EXPECT_TRUE(c.form.Hider.ExcludedPaths().empty());
    EXPECT_EQ(c.form.ListView1.RowCount(), 0);
    ASSERT_EQ(c.boxes.shown.size(), 1u);
    EXPECT_EQ(c.boxes.shown[0].text, texts::kPathNotStorable);
    EXPECT_EQ(c.boxes.shown[0].caption, texts::kErrorCaption);
}

TEST(ExcludedPrograms, HidesFollowTheListAtOnce) {
    ListCase c;
    // The processes run from lower-case paths, while the chosen path uses different capitals. The
    // viewer staying visible therefore shows that the match ignores case.
    c.desktop.AddProcess(1, "C:\\apps\\editor.exe");
    c.desktop.AddProcess(2, "C:\\apps\\viewer.exe");
    Hwnd32 editor = c.desktop.AddWindow({1});
    Hwnd32 viewer = c.desktop.AddWindow({2});
    c.openDialog.answers = {{Result::Chosen, "C:\\Apps\\Viewer.exe"}};
    c.form.Button1.Click();
    c.form.Hider.ToggleWindows();
    EXPECT_FALSE(c.desktop.Visible(editor));
    EXPECT_TRUE(c.desktop.Visible(viewer));
}

TEST(ExcludedPrograms, AnEditedCaptionChangesOnlyTheRow) {
    ListCase c;
    c.form.AddExcludedProgram("C:\\a\\one.exe");
    // Renaming the caption is display only: the stored path keeps its original text.
    c.form.ListView1.CaptionEditedByUser(0, "renamed");
    EXPECT_EQ(c.form.ListView1.Rows()[0].caption, "renamed");
    EXPECT_EQ(c.form.Hider.ExcludedPaths()[0], "C:\\a\\one.exe");
}

TEST(StartAtLogon, TickingWritesTheQuotedPathWithTheSwitch) {
    struct Row {
        const char* name;
        std::u16string exe;
        std::u16string data;
    } rows[] = {
        {"blanks", u"C:\\Program Files\\Drovaly\\Drovaly.exe",
         u"\"C:\\Program Files\\Drovaly\\Drovaly.exe\" -autorun"},
        {"Japanese", u"D:\\\u30C4\u30FC\u30EB\\d.exe",
         u"\"D:\\\u30C4\u30FC\u30EB\\d.exe\" -autorun"},
        // A folder named in a script code page 932 cannot hold.
        {"Cyrillic and Hangul", u"C:\\Users\\\u0418\u0432\u0430\u043D\\\uD55C\\d.exe",
         u"\"C:\\Users\\\u0418\u0432\u0430\u043D\\\uD55C\\d.exe\" -autorun"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ListCase c;
        c.module.path = row.exe;
        // An unrelated Run value is planted so the test can show that both writing and removing
        // touch only "Drovaly".
        c.registry.runValues["Other"] = u"keep me";
        c.form.CheckBox1.ClickedByUser();
        EXPECT_EQ(c.registry.runValues["Drovaly"], row.data);
        EXPECT_EQ(c.registry.runValues["Other"], u"keep me");
        // openKeys counts keys the fake registry has opened but not closed, so 0 means every open
        // was matched by a close.
        EXPECT_EQ(c.registry.openKeys, 0) << "a key was left open";
        EXPECT_TRUE(c.boxes.shown.empty());

        // Unticking removes the value. The three clicks that follow untick, tick and untick, tick
        // again, ending ticked with the same data.
        c.form.CheckBox1.ClickedByUser();
        EXPECT_EQ(c.registry.runValues.count("Drovaly"), 0u);
        EXPECT_EQ(c.registry.runValues["Other"], u"keep me");
        c.form.CheckBox1.ClickedByUser();
        c.form.CheckBox1.ClickedByUser();
        c.form.CheckBox1.ClickedByUser();
        EXPECT_EQ(c.registry.runValues["Drovaly"], row.data) << "a second write does not overwrite";
    }
}

TEST(StartAtLogon, Failures) {
    struct Row {
        const char* name;
        bool tick;
        bool keyExists;
        bool openFails;
        bool writeFails;
        bool moduleFails;
        std::vector<std::string> messages;
        bool tickedAfter;
        // The flags are the fake registry's and module's failure switches. messages lists the box
        // texts in order, and tickedAfter is the box's state after the click.
        bool valueAfter;  // whether "Drovaly" is there afterwards (it was before)
    } rows[] = {
        {"tick; the Run key cannot be opened",
         true,
         true,
         true,
         false,
         false,
         {texts::kRegistryOpenFailed},
         false,
         true},
        {"tick; there is no Run key: it is not created",
         true,
         false,
         false,
         false,
         false,
         {texts::kRegistryOpenFailed},
         false,
         true},
        {"tick; the value cannot be written",
         true,
         true,
         false,
         true,
         false,
         {texts::kRegistryWriteFailed},
         true,
         true},
        {"tick; the executable's path cannot be had",
         true,
         true,
         false,
         false,
         true,
         {texts::kRegistryWriteFailed},
         true,
         true},
        {"untick; the key cannot be opened", false, true, true, false, false, {}, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ListCase c;
        // Rows that test unticking first tick with every fake working, so the click that follows
        // is an untick.
        if (!row.tick) {
            c.form.CheckBox1.ClickedByUser();
            ASSERT_TRUE(c.boxes.shown.empty());
        }
        // "old" is planted after any earlier click. valueAfter therefore shows whether the failing
        // click removed it: no row does, and a failed tick leaves the old data in place.
        c.registry.runValues["Drovaly"] = u"old";
        c.registry.runKeyExists = row.keyExists;
        c.registry.openFails = row.openFails;
        c.registry.writeFails = row.writeFails;
        c.module.fails = row.moduleFails;
        c.form.CheckBox1.ClickedByUser();
        std::vector<std::string> messages;
        for (auto& box : c.boxes.shown) {
            messages.push_back(box.text);
            EXPECT_EQ(box.caption, texts::kErrorCaption);
            // The expected type of 0 means the box carries no icon or button flags beyond the
            // default.
            EXPECT_EQ(box.type, 0u);
        }
        EXPECT_EQ(messages, row.messages);
        EXPECT_EQ(c.form.CheckBox1.Checked(), row.tickedAfter);
        EXPECT_EQ(c.registry.runValues.count("Drovaly") != 0, row.valueAfter);
        EXPECT_EQ(c.registry.openKeys, 0);
    }
}

TEST(StartAtLogon, UntickingWithoutAValueShowsNothing) {
    ListCase c;
    // SetChecked from code runs the same handler, but with no Run value present, unticking shows
    // no error box and leaves the registry empty.
    c.form.CheckBox1.SetChecked(true);
    c.registry.runValues.clear();
    c.form.CheckBox1.SetChecked(false);
    EXPECT_TRUE(c.boxes.shown.empty());
    EXPECT_TRUE(c.registry.runValues.empty());
}

}  // namespace
}  // namespace drovaly
