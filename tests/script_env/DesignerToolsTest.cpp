// The designer's computations: handle geometry, procedures with their parameter letters, event
// signatures, the names of new controls and handlers.

#include "script/env/DesignerTools.h"

#include <gtest/gtest.h>

// Each case places handles around a control, drags one of them and reads the bounds back from all
// the handles, so the three functions are checked as a round trip.
TEST(DesignerToolsTest, HandlesResizeTheControlByTheirPartners)
{
    struct TCase {
        int Handle;
        QPoint Delta;
        QRect Expected;
    };
    // The right edge is at x 200 and the bottom edge at y 124, the positions that the expected
    // values below build on.
    const QRect control(100, 100, 100, 24);
    // Handle 8 moves both edges, 100 + 20 by 24 + 10. For handle 1, the corner goes from (93, 93)
    // to (223, 153); the smaller x of 200 plus 7 gives the left side 207 and 223 - 207 the width
    // 16, and likewise 124 + 7 = 131 and 153 - 131 = 22.
    const TCase cases[] = {
        {8, {20, 10}, QRect(100, 100, 120, 34)},
        {2, {15, -10}, QRect(100, 90, 100, 34)}, // a top-centre handle moves only vertically
        {4, {-5, 30}, QRect(95, 100, 105, 24)},  // a middle handle only horizontally
        // Handle 1 past handle 5 (x 200) and below handle 7 (y 124): the smaller positions win.
        {1, {130, 60}, QRect(207, 131, 16, 22)},
    };
    for (const TCase& c : cases) {
        THandlePositions handles = HandlesAround(control);
        DragHandle(handles, c.Handle, c.Delta);
        EXPECT_EQ(BoundsOfHandles(handles), c.Expected) << c.Handle;
    }
    const THandlePositions placed = HandlesAround(control);
    // Handle n is stored at index n - 1. The left and top handles lie 7 outside the control, 100 -
    // 7 = 93, and the middle ones 3 before its centre, 150 - 3 = 147 and 112 - 3 = 109.
    EXPECT_EQ(placed[0], QPoint(93, 93));
    EXPECT_EQ(placed[1], QPoint(147, 93));
    EXPECT_EQ(placed[4], QPoint(200, 109));
    EXPECT_EQ(placed[7], QPoint(200, 124));
    EXPECT_EQ(BoundsOfHandles(placed), control);
}

TEST(DesignerToolsTest, ProcedureListReadsParameterLetters)
{
    // Each entry is the name, an equals sign and one letter for each group of parameters, so "a,
    // b: Integer" gives a single I. Foo has no parentheses and is left out, TList has no letter
    // and is skipped, and Open lacks its closing parenthesis and gets no letters. Keyword and type
    // names match in any case.
    const QString source = QStringLiteral(
        "procedure Foo;\r\n"
        "procedure Bar();\r\n"
        "procedure Baz(a, b: Integer);\r\n"
        "Procedure  Mix(s: String; x : float; d: DateTime; o: TList; flag: Boolean);\r\n"
        "procedure Open(x: Integer\r\n"
        "myprocedureCall(1)\r\n");
    EXPECT_EQ(BuildProcedureList(source),
              QStringList({"Bar=", "Baz=I", "Mix=SFDB", "Open=", "Call="}));
    // Empty letters ask for procedures with nothing after the equals sign, not for all of them.
    EXPECT_EQ(ProceduresWithLetters(BuildProcedureList(source), ""), QStringList({"Bar", "Open", "Call"}));
}

TEST(DesignerToolsTest, EventSignaturesAndHandlerParameters)
{
    EXPECT_EQ(EventSignature(7, "onmousemove"), QStringLiteral("SIIS"));
    // A null QString equals an empty one, so these two checks do not tell "no such event" from "an
    // event without parameters".
    EXPECT_EQ(EventSignature(WindowKindNumber, "OnClose"), QString());
    EXPECT_EQ(EventSignature(KindNumber(TDesignKind::Memo), "OnClick"), QString());
    // Events are listed in the same form as procedures, name=letters, so the two can be matched by
    // comparing the letters.
    EXPECT_EQ(DesignEvents(KindNumber(TDesignKind::CheckBox)), QStringList({"OnChange=S", "OnClick=S"}));
    struct TCase {
        const char* Event;
        const char* Letters;
        const char* Params;
    };
    const TCase cases[] = {{"OnClick", "S", "name:String"},
                           {"OnKeyDown", "IS", "key:Integer; shiftstate:String"},
                           {"OnMouseDown", "SIISS", "name:String; x:Integer; y:Integer; button:String; key:String"},
                           {"OnMouseMove", "SIIS", "name:String; x:Integer; y:Integer; key:String"},
                           {"OnChange", "SI", "s:String; i:Integer"},
                           {"OnClose", "", ""}};
    for (const TCase& c : cases) {
        EXPECT_EQ(HandlerParameters(c.Event, c.Letters), QString::fromLatin1(c.Params)) << c.Event;
    }
}

TEST(DesignerToolsTest, PaletteNamesTakeTheSmallestFreeNumber)
{
    TVisualDesign design;
    QString prefix;
    ASSERT_TRUE(PaletteEntry(1, prefix));
    // An unknown number is refused, and prefix must still hold "Button" from the call before,
    // because the names below are built from it.
    EXPECT_FALSE(PaletteEntry(10, prefix));
    for (const char* expected : {"Button1", "Button2"}) {
        const QString name = NextControlName(design, prefix);
        EXPECT_EQ(name, QString::fromLatin1(expected));
        // Loading adds to the design instead of replacing it. The second round therefore finds
        // Button1 taken and moves on to Button2.
        LoadDesign(design, {PaletteLine(1, name)});
    }
    EXPECT_EQ(design.Controls[1].Caption, QStringLiteral("Button2"));
    design.Controls.erase(design.Controls.begin());
    // Only Button2 is left, and the gap at 1 is filled before any higher number is used.
    EXPECT_EQ(NextControlName(design, prefix), QStringLiteral("Button1"));
    LoadDesign(design, {PaletteLine(11, "ScrollBar1"), PaletteLine(3, "Edit1")});
    // Button2 is at index 0, so the scroll bar is at 1 and the edit at 2. The palette line gives
    // the bar a maximum of 100 and the edit its own name as text.
    EXPECT_EQ(design.Controls[1].Maximum, 100);
    EXPECT_EQ(design.Controls[2].Text, QStringLiteral("Edit1"));
}

TEST(DesignerToolsTest, NewHandlersGetAFreeNameAndAreAppendedAsFiveLines)
{
    QString source = QStringLiteral("PrintLn(1);");
    EXPECT_EQ(NewHandlerName(source, "Button1Click"), QStringLiteral("Button1Click"));
    AppendHandlerProcedure(source, "Button1Click", "name:String");
    // The first line break ends the existing text; the five lines that follow are a blank one, the
    // heading, begin, an empty body and end.
    EXPECT_EQ(source, QStringLiteral("PrintLn(1);\r\n\r\nprocedure Button1Click(name:String);\r\nbegin\r\n\r\nend;\r\n"));
    // The name is now taken by the appended procedure, so an underscore is added.
    EXPECT_EQ(NewHandlerName(source, "Button1Click"), QStringLiteral("Button1Click_"));
}

TEST(DesignerToolsTest, BringingToFrontMovesAControlToTheEndOfItsGroup)
{
    TVisualDesign design;
    LoadDesign(design, {"AddImage('I1',1,1,1,1);", "AddImage('I2',1,1,1,1);", "AddLabel('L1','a',1,1,1,1);",
                        "AddLabel('L2','b',1,1,1,1);"});
    // Names are matched in any case. I1 moves behind I2 but stays ahead of the labels, since
    // images and labels keep their own groups.
    BringToFront(design, "l1");
    BringToFront(design, "I1");
    QStringList order;
    for (const TDesignControl& control : design.Controls) {
        order << control.Name;
    }
    EXPECT_EQ(order, QStringList({"I2", "I1", "L2", "L1"}));
}

TEST(DesignerToolsTest, InspectorRowsShowAndApplyPropertiesAndEvents)
{
    TVisualDesign design;
    LoadDesign(design, {"AddButton('Button1','OK','Go',1,2,30,40);", "AddScrollBar('Bar1',0,0,100,17);",
                        "AddLabel('Label1','L',0,0,10,10);"});
    QString selected = "Button1";
    // The design line lists left, top, width and height as 1, 2, 30, 40, whereas the rows show
    // height and width first.
    EXPECT_EQ(PropertyRows(design, selected), (TInspectorRows{{"Name", "Button1"}, {"Caption", "OK"}, {"Height", "40"},
                                                              {"Width", "30"}, {"Left", "1"}, {"Top", "2"}}));
    // An empty selection stands for the window itself, here and when events are applied below.
    EXPECT_EQ(EventRows(design, ""), (TInspectorRows{{"OnClose", ""}, {"OnResize", ""}, {"OnKeyDown", ""}}));
    // selected is passed by reference and follows the rename, so later calls still find the
    // control as "Start".
    ApplyPropertyRows(design, selected, {{"Name", "Start"}, {"Caption", "Go on"}, {"Width", "50"}});
    EXPECT_EQ(selected, QStringLiteral("Start"));
    EXPECT_EQ(design.Controls[0].Caption, QStringLiteral("Go on"));
    EXPECT_EQ(design.Controls[0].Width, 50);
    ApplyPropertyRows(design, selected, {{"Name", "label1"}, {"Left", "x"}, {"Caption", "never"}});
    EXPECT_EQ(selected, QStringLiteral("Start")); // stopped at Left before the name was looked at
    // A refused name does not stop the rest, unlike an invalid number: the caption is still
    // applied. The clash is with "Label1", so names are compared without regard to case.
    ApplyPropertyRows(design, selected, {{"Name", "label1"}, {"Caption", "kept"}});
    EXPECT_EQ(design.Controls[0].Name, QStringLiteral("Start")); // a name in use is refused
    EXPECT_EQ(design.Controls[0].Caption, QStringLiteral("kept"));
    QString bar = "Bar1";
    // Rows take effect in order until one fails. Max is already 50 when "abc" stops the work, and
    // Orientation is not reached.
    ApplyPropertyRows(design, bar, {{"Max", "50"}, {"Position", "abc"}, {"Orientation", "Vertical"}});
    EXPECT_EQ(design.Controls[1].Maximum, 50);
    EXPECT_FALSE(design.Controls[1].Vertical);
    ApplyPropertyRows(design, bar, {{"Orientation", "vertical"}});
    EXPECT_TRUE(design.Controls[1].Vertical);
    // Turning the bar swaps its sides, from 100 by 17 to 17 by 100.
    EXPECT_EQ(QSize(design.Controls[1].Width, design.Controls[1].Height), QSize(17, 100));
    // A handler name of blanks counts as none, so no entry is stored for the event.
    ApplyEventRows(design, "Start", {{"OnClick", " "}});
    EXPECT_TRUE(design.Controls[0].Events.Entries().empty());
    ApplyEventRows(design, "", {{"OnClose", "FormClose"}});
    EXPECT_EQ(design.Events.Of("onclose"), QStringLiteral("FormClose"));
}

TEST(DesignerToolsTest, InspectorOffersProceduresOfTheEventsSignatureAndTheBarsOrientations)
{
    TVisualDesign design;
    LoadDesign(design, {"AddButton('Button1','OK','',1,2,30,40);", "AddScrollBar('Bar1',0,0,100,17);",
                        "AddImage('Image1',0,0,10,10);"});
    // The letters are Go=S, Moved=SI, an empty Quit and Down=SISS; the cases below offer a
    // procedure where these equal the event's signature.
    const QStringList procedures = BuildProcedureList(
        "procedure Go(name: String);\r\nprocedure Moved(s: String; i: Integer);\r\nprocedure Quit();\r\n"
        "procedure Bare;\r\nprocedure Down(n: String; x, y: Integer; b: String; k: String);\r\n");
    // The events flag selects what row means: an event name, answered with matching procedures, or
    // a property name, answered with fixed values if it has any. An empty list means there is
    // nothing to choose from.
    const struct {
        const char* selected;
        bool events;
        const char* row;
        QStringList expected;
    } cases[] = {
        {"Button1", true, "OnClick", {"Go"}},
        {"Button1", true, "onclick", {"Go"}},
        {"Bar1", true, "OnChange", {"Moved"}},
        {"Image1", true, "OnMouseDown", {}}, // x, y share one letter: SISS is not SIISS
        {"", true, "OnClose", {"Quit"}},     // a procedure without parentheses is never offered
        {"Button1", true, "OnChange", {}},   // not an event of a button
        {"Bar1", false, "Orientation", {"Horizontal", "Vertical"}},
        {"Button1", false, "Orientation", {}},
        {"Bar1", false, "Max", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InspectorChoices(design, c.selected, c.events, c.row, procedures), c.expected)
            << c.selected << " " << c.row;
    }
}
