// One table of what a user does to the controls and what the control objects
// must then hold and raise. The host runs it against the headless controls;
// the Windows tests run it against the real controls behind their peers, by
// the messages Windows sends, and both check the same outcome.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace drovaly::notifications {

// A form with a control of each kind that notifies, recording its events.
struct NotificationForm : TForm {
    TButton Button{"Button"};
    TCheckBox Check{"Check"};
    TEdit Edit{"Edit"};
    TComboBox Combo{"Combo"};
    TListView List{"List"};
    std::vector<std::string> events;

    NotificationForm() {
        Name = "NotificationForm";
        ClassName = "TNotificationForm";
        Caption = "notifications";
        ClientWidth = 400;
        ClientHeight = 300;
        FontName = "MS PGothic";
        Button.Caption = "button";
        Button.Place = {8, 8, 75, 25};
        Button.TabOrder = 0;
        Check.Caption = "check";
        Check.Place = {100, 8, 100, 17};
        Check.TabOrder = 1;
        Edit.Place = {8, 40, 150, 20};
        Edit.TabOrder = 2;
        Combo.Place = {180, 40, 150, 21};
        Combo.ItemHeight = 15;
        Combo.InitialText = "none";
        Combo.Items = {"zero", "one", "two"};
        Combo.TabOrder = 3;
        List.Place = {8, 80, 380, 150};
        List.Columns = {{"name", 100}, {"folder", 200}};
        List.TabOrder = 4;
        Controls = {&Button, &Check, &Edit, &Combo, &List};
        for (const char* row : {"alpha", "beta", "gamma"}) List.AddRow(row, "C:\\");

        Button.OnClick = [this] { events.push_back("click"); };
        Check.OnClick = [this] {
            events.push_back(std::string("check ") + (Check.Checked() ? "1" : "0"));
        };
        Combo.OnChange = [this] { events.push_back("combo " + std::to_string(Combo.ItemIndex())); };
        List.OnKeyDown = [this](int key, unsigned) {
            events.push_back("key " + std::to_string(key) + " on row " +
                             std::to_string(List.SelectedIndex()));
        };
    }

    // What the controls hold.
    std::string State() const {
        std::string rows;
        for (const auto& row : List.Rows()) rows += row.caption + ",";
        return "edit=" + Edit.Text() + " check=" + (Check.Checked() ? "1" : "0") +
               " combo=" + std::to_string(Combo.ItemIndex()) +
               " selected=" + std::to_string(List.SelectedIndex()) + " rows=" + rows;
    }
};

enum class Act {
    Click,        // the button is clicked
    Tick,         // the check box is clicked
    Type,         // text is typed into the edit box
    Choose,       // an item of the combo box is chosen (arg)
    TypeInCombo,  // a character is typed into the combo box's field
    SelectRow,    // a row of the list is selected (arg)
    KeyInList,    // with row arg selected, a key (key) goes down in the list
    EditCaption,  // the caption of row arg is edited in place to text
};

struct Step {
    Step(Act a, int n = 0, std::string t = std::string(), int k = 0)
        : act(a), arg(n), text(std::move(t)), key(k) {}
    Act act;
    int arg;
    std::string text;
    int key;
};

struct Row {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> events;
    std::string state;
};

constexpr int kDelete = 46;

inline const std::vector<Row>& Table() {
    static const std::vector<Row> table = {
        {"click",
         {{Act::Click}},
         {"click"},
         "edit= check=0 combo=-1 selected=-1 rows=alpha,beta,gamma,"},
        {"tick and untick",
         {{Act::Tick}, {Act::Tick}},
         {"check 1", "check 0"},
         "edit= check=0 combo=-1 selected=-1 rows=alpha,beta,gamma,"},
        {"text change",
         {{Act::Type, 0, "typed"}},
         {},
         "edit=typed check=0 combo=-1 selected=-1 rows=alpha,beta,gamma,"},
        {"selection change in the combo box",
         {{Act::Choose, 2}, {Act::Choose, 1}},
         {"combo 2", "combo 1"},
         "edit= check=0 combo=1 selected=-1 rows=alpha,beta,gamma,"},
        {"typing into the combo box",
         {{Act::Choose, 2}, {Act::TypeInCombo}},
         {"combo 2", "combo -1"},
         "edit= check=0 combo=-1 selected=-1 rows=alpha,beta,gamma,"},
        {"row selection",
         {{Act::SelectRow, 2}},
         {},
         "edit= check=0 combo=-1 selected=2 rows=alpha,beta,gamma,"},
        // Three rows, the middle one selected: a wrong index would show.
        {"key down in the list",
         {{Act::KeyInList, 1, "", kDelete}},
         {"key 46 on row 1"},
         "edit= check=0 combo=-1 selected=1 rows=alpha,beta,gamma,"},
        // A caption is edited in place on the selected row, as a click on
        // the selected row starts the edit.
        {"in-place caption edit",
         {{Act::SelectRow, 1}, {Act::EditCaption, 1, "renamed"}},
         {},
         "edit= check=0 combo=-1 selected=1 rows=alpha,renamed,gamma,"},
    };
    return table;
}

}  // namespace drovaly::notifications
