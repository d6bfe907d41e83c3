// Raw keyboard and mouse records against the trigger settings: the detector
// alone on a mocked input source.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fakes/FakeServices.h"
#include "common/MouseActionCases.h"
#include "trigger/TriggerDetector.h"

namespace drovaly {
namespace {

// The detector alone, on a mocked input source; each fire is counted.
struct Detector {
    // The fake supplies the key state and the clock that the detector reads; tests set keysDown
    // and tick before each record.
    fakes::FakeRawInput input;
    int fires = 0;
    std::function<void()> onFire;  // what the trigger's action does meanwhile
    // Each fire is counted first and then runs onFire, so a test can deliver more records from
    // inside the action.
    TriggerDetector detector{input, [this] {
                                 ++fires;
                                 if (onFire) onFire();
                             }};
    // Arming here lets every table start live; an unarmed detector ignores presses, as
    // NothingFiresBeforeTheLatchesAreArmed shows.
    Detector() { detector.Arm(); }
    void Key(std::uint32_t message, VirtualKey key) {
        RawInputEvent e;
        e.type = kRimTypeKeyboard;
        e.vkey = static_cast<std::uint16_t>(key);
        e.message = message;
        detector.Handle(e);
    }
    // The clock is set before the record is handled, so a matching record reads this tick.
    void Mouse(std::uint32_t buttons, std::uint32_t tick) {
        input.tick = tick;
        RawInputEvent e;
        e.type = kRimTypeMouse;
        e.buttonsAndWheel = buttons;
        detector.Handle(e);
    }
};

// A keyboard step: the key's state changes as a keyboard would report it,
// then its record arrives.
enum class K { Down, Up, SysDown, SysUp, Hold, Release };
// togglesAfter is the running total of fires expected after this step, not the fires of this step
// alone.
struct KeyStep {
    K op;
    VirtualKey key;
    int togglesAfter;
};
struct KeyCase {
    const char* name;
    VirtualKey trigger;
    // A zero slot is empty; with one filled slot the combination acts as a second single key.
    std::array<VirtualKey, 3> combo;
    std::vector<KeyStep> steps;
};

constexpr VirtualKey kEsc = 27, kShift = 16, kCtrl = 17, kAlt = 18, kA = 65, kB = 66;

TEST(TriggerDetection, KeyboardTable) {
    const std::vector<KeyCase> cases = {
        {"Esc toggles once per press however long it is held",
         kEsc,
         {0, 0, 0},
         {{K::Down, kEsc, 1},
          {K::Down, kEsc, 1},
          {K::Down, kEsc, 1},
          {K::Up, kEsc, 1},
          {K::Down, kEsc, 2},
          {K::Up, kEsc, 2}}},
        {"a release seen as WM_SYSKEYUP leaves the latch clear until a real release",
         kEsc,
         {0, 0, 0},
         {{K::Down, kEsc, 1},
          {K::SysUp, kEsc, 1},
          {K::Down, kEsc, 1},
          {K::Up, kEsc, 1},
          {K::Down, kEsc, 2}}},
        {"a press with Alt held arrives as WM_SYSKEYDOWN and does nothing",
         kEsc,
         {0, 0, 0},
         {{K::SysDown, kEsc, 0}, {K::SysUp, kEsc, 0}, {K::Down, kEsc, 1}}},
        {"other keys do nothing", kEsc, {0, 0, 0}, {{K::Down, kA, 0}, {K::Up, kA, 0}}},
        {"three keys fire on the last one pressed; held, they fire once",
         kEsc,
         {kCtrl, kShift, kA},
         {{K::Down, kCtrl, 0},
          {K::Down, kShift, 0},
          {K::Down, kA, 1},
          {K::Down, kA, 1},
          {K::Down, kCtrl, 1}}},
        {"three keys in another order",
         kEsc,
         {kCtrl, kShift, kA},
         {{K::Down, kA, 0}, {K::Down, kCtrl, 0}, {K::Down, kShift, 1}}},
        {"releasing one key of the combination and pressing it again fires again",
         kEsc,
         {kCtrl, kShift, kA},
         {{K::Down, kCtrl, 0},
          {K::Down, kShift, 0},
          {K::Down, kA, 1},
          {K::Up, kShift, 1},
          {K::Down, kShift, 2}}},
        {"a combination with a key missing does not fire",
         kEsc,
         {kCtrl, kShift, kA},
         {{K::Down, kCtrl, 0}, {K::Down, kA, 0}, {K::Up, kA, 0}}},
        {"one filled slot acts as a second single key with its own latch",
         kEsc,
         {0, kB, 0},
         {{K::Down, kB, 1},
          {K::Down, kB, 1},
          {K::Up, kB, 1},
          {K::Down, kB, 2},
          {K::Down, kEsc, 3}}},
        {"all slots empty: the combination never fires, not even for a record without a key",
         kEsc,
         {0, 0, 0},
         {{K::Down, kA, 0}, {K::Down, 0, 0}, {K::Up, 0, 0}, {K::Down, 0, 0}}},
        {"a cleared single key is not matched by a record without a key",
         0,
         {0, 0, 0},
         {{K::Down, 0, 0}, {K::Up, 0, 0}, {K::Down, 0, 0}}},
        {"a key in both triggers: single first, its repeat fires the combination",
         kCtrl,
         {kCtrl, kShift, 0},
         {{K::Hold, kShift, 0},
          {K::Down, kCtrl, 1},
          {K::Down, kCtrl, 2},
          {K::Down, kCtrl, 2},
          {K::Up, kCtrl, 2},
          {K::Down, kCtrl, 3},
          {K::Down, kCtrl, 3}}},
        {"a combination that needs Alt never fires",
         kEsc,
         {kAlt, kA, 0},
         {{K::SysDown, kAlt, 0}, {K::SysDown, kA, 0}, {K::SysUp, kA, 0}}},
        {"the held test asks the keys' state at handling time",
         kEsc,
         {kCtrl, kA, 0},
         {{K::Hold, kCtrl, 0}, {K::Release, kCtrl, 0}, {K::Down, kA, 0}, {K::Down, kCtrl, 1}}},
    };

    // Each case gets a fresh detector, so no latch or key state carries over between cases.
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Detector d;
        d.detector.SetSettings({c.trigger, c.combo});
        int index = 0;
        for (const KeyStep& s : c.steps) {
            SCOPED_TRACE("step " + std::to_string(index++));
            // Down, Up, SysDown and SysUp change the fake key state and then deliver the matching
            // message. Hold and Release change only the state and send no record, so they test
            // what the detector reads when it handles a later record.
            switch (s.op) {
                case K::Down:
                    d.input.keysDown.insert(s.key);
                    d.Key(kWmKeyDown, s.key);
                    break;
                case K::Up:
                    d.input.keysDown.erase(s.key);
                    d.Key(kWmKeyUp, s.key);
                    break;
                case K::SysDown:
                    d.input.keysDown.insert(s.key);
                    d.Key(kWmSysKeyDown, s.key);
                    break;
                case K::SysUp:
                    d.input.keysDown.erase(s.key);
                    d.Key(kWmSysKeyUp, s.key);
                    break;
                case K::Hold:
                    d.input.keysDown.insert(s.key);
                    break;
                case K::Release:
                    d.input.keysDown.erase(s.key);
                    break;
            }
            // Checking the running total after every step catches a fire at the wrong step even
            // when the final count would match.
            EXPECT_EQ(d.fires, s.togglesAfter);
        }
    }
}

// The trigger's action may handle further input before it returns (the
// password dialog's loop, the hide's dispatch step): a release seen there
// re-arms the latch, and the detection must not clear it afterwards.
TEST(TriggerDetection, AReleaseHandledInsideTheActionReArmsItsLatch) {
    // The same scenario runs once with Esc as the single key and an empty combination, and once
    // with Ctrl+A as the combination and the single key cleared.
    for (bool combination : {false, true}) {
        SCOPED_TRACE(combination ? "the combination" : "the single key");
        Detector d;
        d.detector.SetSettings(
            {combination ? 0 : kEsc, {combination ? kCtrl : 0, combination ? kA : 0, 0}});
        const VirtualKey last = combination ? kA : kEsc;
        // The action clears its own hook, so only the first fire delivers the nested release. That
        // release arrives while the detector is still inside its first Handle call.
        d.onFire = [&] {
            d.onFire = nullptr;
            d.input.keysDown.erase(last);
            d.Key(kWmKeyUp, last);
        };
        // Ctrl is held in both runs; only the combination needs it.
        d.input.keysDown = {kCtrl, last};
        d.Key(kWmKeyDown, last);
        ASSERT_EQ(d.fires, 1);
        // A second fire here shows that the release handled inside the action re-armed the latch
        // and was not undone when the first Handle returned.
        d.input.keysDown.insert(last);
        d.Key(kWmKeyDown, last);
        EXPECT_EQ(d.fires, 2) << "the first press after the action did nothing";
    }
}

TEST(TriggerDetection, NothingFiresBeforeTheLatchesAreArmed) {
    fakes::FakeRawInput input;
    int fires = 0;
    // The detector is built without calling Arm.
    TriggerDetector detector(input, [&] { ++fires; });
    detector.SetSettings({kEsc, {kA, 0, 0}});
    input.keysDown = {kEsc, kA};
    // The records list type, key and message; the fourth field is zero.
    detector.Handle({kRimTypeKeyboard, kEsc, kWmKeyDown, 0});
    detector.Handle({kRimTypeKeyboard, kA, kWmKeyDown, 0});
    EXPECT_EQ(fires, 0);
    detector.Arm();
    // After Arm, the same Esc press fires once.
    detector.Handle({kRimTypeKeyboard, kEsc, kWmKeyDown, 0});
    EXPECT_EQ(fires, 1);
}

struct MouseStep {
    std::uint32_t buttons;
    std::uint32_t tick;
    int togglesAfter;
    // countAfter is the click count the detector reports after the step.
    std::int32_t countAfter;
};
struct MouseCase {
    const char* name;
    // mask selects which button or wheel flag counts. In the cases, doubleOrDown 1 means
    // double-click for buttons and downward turns for the wheel.
    std::uint32_t mask;
    std::uint8_t doubleOrDown;
    std::vector<MouseStep> steps;
};

// LUp is a release flag that none of the masks include, so it never matches.
constexpr std::uint32_t L = kRiMouseLeftButtonDown, LUp = 0x0002, R = kRiMouseRightButtonDown,
                        M = kRiMouseMiddleButtonDown;
constexpr std::uint32_t WheelUp = 0x00780400, WheelDown = 0xFF880400, WheelZero = 0x00000400;

// In double-click mode a press within 400 ms of the last one adds to the count, and a longer gap
// restarts it at 1. For example, presses at 1000 and 1399 are 399 ms apart, so the second one
// fires and the count drops to 0. Presses at 1000 and 1400 are exactly 400 ms apart, so the count
// reaches 2 without firing.
TEST(TriggerDetection, MouseTable) {
    const std::vector<MouseCase> cases = {
        {"single left click toggles on every button-down, never on the release",
         L,
         0,
         {{L, 1000, 1, 1}, {LUp, 1050, 1, 1}, {L, 5000, 2, 1}, {L, 5001, 3, 2}}},
        {"a left click setting ignores the other buttons and movement",
         L,
         0,
         {{R, 1000, 0, 0}, {M, 1010, 0, 0}, {0, 1020, 0, 0}}},
        {"right and middle clicks", R, 0, {{L, 1000, 0, 0}, {R, 1100, 1, 1}}},
        {"middle click", M, 0, {{M, 1000, 1, 1}}},
        {"double-click fires on the second quick press; a third does not, a fourth does",
         L,
         1,
         {{L, 1000, 0, 1}, {L, 1399, 1, 0}, {L, 1500, 1, 1}, {L, 1600, 2, 0}}},
        {"a gap of exactly 400 ms neither resets nor fires, until a gap above 400",
         L,
         1,
         {{L, 1000, 0, 1},
          {L, 1400, 0, 2},
          {L, 1500, 0, 3},
          {L, 1600, 0, 4},
          {L, 2001, 0, 1},
          {L, 2100, 1, 0}}},
        {"other buttons and releases between two left presses change nothing",
         L,
         1,
         {{L, 1000, 0, 1}, {LUp, 1050, 0, 1}, {R, 1100, 0, 1}, {L, 1200, 1, 0}}},
        {"slow presses never make a double-click",
         R,
         1,
         {{R, 1000, 0, 1}, {R, 1401, 0, 1}, {R, 1802, 0, 1}}},
        {"double-click across the wrap of the tick",
         L,
         1,
         {{L, 0xFFFFFF80u, 0, 1}, {L, 0x00000050u, 1, 0}}},
        {"wheel up toggles on every upward or zero turn, never a downward one",
         kRiMouseWheel,
         0,
         {{WheelUp, 1000, 1, 1},
          {WheelUp, 1001, 2, 2},
          {WheelUp, 1002, 3, 3},
          {WheelDown, 1003, 3, 4},
          {WheelZero, 1004, 4, 5},
          {L, 1005, 4, 5}}},
        {"wheel down toggles on downward turns only",
         kRiMouseWheel,
         1,
         {{WheelUp, 1000, 0, 1}, {WheelDown, 1100, 1, 2}, {WheelDown, 2000, 2, 1}}},
        {"no mouse action: nothing passes",
         0,
         0,
         {{L, 1000, 0, 0}, {WheelUp, 1001, 0, 0}, {0xFFFFFFFFu, 1002, 0, 0}}},
    };

    for (const MouseCase& c : cases) {
        SCOPED_TRACE(c.name);
        Detector d;
        d.detector.SetSettings({0, {0, 0, 0}, c.mask, c.doubleOrDown});
        int index = 0;
        for (const MouseStep& s : c.steps) {
            SCOPED_TRACE("step " + std::to_string(index++));
            // Both values are taken before the record, so the checks below can tell whether
            // handling it touched the clock.
            const std::uint32_t before = d.detector.LastMouseTick();
            const int readsBefore = d.input.tickReads;
            d.Mouse(s.buttons, s.tick);
            EXPECT_EQ(d.fires, s.togglesAfter);
            EXPECT_EQ(d.detector.MouseClickCount(), s.countAfter);
            // A record with no bit in the mask must neither read nor store the clock. A matching
            // one stores the tick that the fake returns.
            if ((s.buttons & c.mask) == 0) {
                EXPECT_EQ(d.detector.LastMouseTick(), before)
                    << "a non-matching event moved the clock";
                EXPECT_EQ(d.input.tickReads, readsBefore) << "a non-matching event read the clock";
            } else {
                EXPECT_EQ(d.detector.LastMouseTick(), s.tick);
            }
        }
    }
}

TEST(TriggerDetection, LastMouseTickIsReadAfterTheToggleHasReturned) {
    Detector d;
    d.detector.SetSettings({0, {0, 0, 0}, L, 0});
    // Each clock read returns a later value, so the stored tick shows which read was kept. The
    // first read gives 1000 and the second 1007.
    d.input.tickStepPerRead = 7;  // every reading of the clock is later than the one before
    int readsAtTheFire = -1;
    d.onFire = [&] { readsAtTheFire = d.input.tickReads; };
    d.Mouse(L, 1000);
    EXPECT_EQ(d.fires, 1);
    // Exactly one read happens before the action runs.
    EXPECT_EQ(readsAtTheFire, 1) << "the click's time was taken before the action";
    // 1007 comes from a second read made after the toggle returned; the tick read before the
    // action is not the one stored.
    EXPECT_EQ(d.detector.LastMouseTick(), 1007u);
}

// Each item of the mouse list sets both fields of the mouse action, and
// leaves the clock and the count of clicks as they are.
TEST(TriggerDetection, EachMouseItemSetsBothFields) {
    for (const mousecases::MouseActionRow& row : mousecases::MouseActionRows()) {
        SCOPED_TRACE(row.index);
        Detector d;
        // Flag 2 falls inside mask 99, so each of the three records matches. Their 400 ms gaps are
        // not long enough to restart the count, so it grows to 3.
        d.detector.SetSettings({27, {0, 0, 0}, 99, 7});
        for (std::uint32_t tick : {434u, 834u, 1234u}) d.Mouse(2, tick);
        ASSERT_EQ(d.detector.MouseClickCount(), 3);
        d.detector.SetMouseAction(row.index);
        EXPECT_EQ(d.detector.Settings().MouseButtonMask, row.mask);
        EXPECT_EQ(d.detector.Settings().MouseDoubleOrDown, row.doubleOrDown);
        // Changing the mouse action must leave the last click time and the count as they were.
        EXPECT_EQ(d.detector.LastMouseTick(), 1234u);
        EXPECT_EQ(d.detector.MouseClickCount(), 3);
    }
}

}  // namespace
}  // namespace drovaly
