// The designer block: calls read into a design and written back as golden texts, the block's
// place in a script, quotes in texts and lines that cannot be read.

#include "script/env/VisualDesign.h"

#include <gtest/gtest.h>

namespace {

QStringList Lines(const char* text)
{
    return QString::fromUtf8(text).split(QStringLiteral("\r\n"));
}

QString Written(const QStringList& lines)
{
    TVisualDesign design;
    LoadDesign(design, lines);
    return CreateDesignCode(design);
}

} // namespace

TEST(VisualDesignTest, ArgumentsSplitOutsideTextsAndBrackets)
{
    struct TCase {
        const char* Line;
        QStringList Args;
    };
    const TCase cases[] = {
        {"AddLabel('L1','a, (b)',1,2,3,4);", {"L1", "a, (b)", "1", "2", "3", "4"}},
        {"x := 1; AddDatePicker('D',1,2,3,4,EncodeDate(2004,5,1));", {"D", "1", "2", "3", "4", "EncodeDate(2004,5,1)"}},
        {"EncodeDate(2004,5,1)", {"2004", "5", "1"}},
        {"AddLabel('L1','It''s', 1 ,2,3,4);", {"L1", "It's", "1", "2", "3", "4"}},
        {"SetMemoText('M',' a'+#13#10+''+#13#10+'b ');", {"M", " a\r\n\r\nb "}},
        {"no call here", {}},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(DesignArguments(QString::fromUtf8(c.Line)), c.Args) << c.Line;
    }
}

TEST(VisualDesignTest, ABlockReadAndWrittenAgainComesBackInWritingOrder)
{
    const QStringList block = Lines(
        "// *** VisualFormStart\r\n"
        "// This code was created automatically. DO NOT EDIT !!!\r\n"
        "CreateWindow('MyForm','Levels',400,300);\r\n"
        "SetEventHandler('MyForm','OnClose','FormClose');\r\n"
        "AddLabel('Label1','Station:',8,8,60,16);\r\n"
        "AddEdit('Edit1',70,8,120,21);\r\n"
        "AddEdit('Edit2',70,32,120,21,'0001');\r\n"
        "AddButton('Button1','OK','Button1Click',8,60,75,25);\r\n"
        "AddMemo('Memo1',8,90,200,60);\r\n"
        "SetMemoText('Memo1','first'+#13#10+'second'+#13#10+'third');\r\n"
        "AddCheckBox('Check1','Raw',8,160,80,17,1);\r\n"
        "AddComboBox('Combo1',8,180,100,21);\r\n"
        "AddItemToComboBox('Combo1','Day');\r\n"
        "AddItemToComboBox('Combo1','Month');\r\n"
        "AddItemToComboBox('Missing','Year');\r\n"
        "AddScrollBar('Scroll1',8,210,200,16,5,0,50,'vertical');\r\n"
        "AddDatePicker('Date1',8,230,100,21,EncodeDate(2004,5,1));\r\n"
        "AddTimePicker('Time1',120,230,100,21,EncodeTime(13,45,7,0));\r\n"
        "AddImage('Image1',220,8,64,64);\r\n"
        "AddMenu('File1','File','','');\r\n"
        "AddMenu('Open1','Open','OpenClick','File1');\r\n"
        "AddMenu('Lost1','Lost','','NoParent');\r\n"
        "SetEventHandler('Label1','OnClick','LabelClick');\r\n"
        "SetEventHandler('File1','OnClick','Ignored');\r\n"
        "// *** VisualFormEnd\r\n");
    const QString expected = QStringLiteral(
        "CreateWindow('MyForm','Levels',400,300);\r\n"
        "AddImage('Image1',220,8,64,64,'');\r\n" // images first: every other control lies above them
        "AddLabel('Label1','Station:',8,8,60,16);\r\n"
        "AddEditField('Edit1',70,8,120,21,'');\r\n"
        "AddEditField('Edit2',70,32,120,21,'0001');\r\n"
        "AddButton('Button1','OK','Button1Click',8,60,75,25);\r\n"
        "AddMemo('Memo1',8,90,200,60);\r\n"
        "SetMemoText('Memo1','first'+#13#10+'second'+#13#10+'third');\r\n"
        "AddCheckBox('Check1','Raw',8,160,80,17,True);\r\n"
        "AddComboBox('Combo1',8,180,100,21);\r\n"
        "AddItemToComboBox('Combo1','Day');\r\n"
        "AddItemToComboBox('Combo1','Month');\r\n"
        "AddScrollBar('Scroll1',8,210,200,16,5,0,50,'Vertical');\r\n"
        "AddDatePicker('Date1',8,230,100,21,EncodeDate(2004,5,1));\r\n"
        "AddTimePicker('Time1',120,230,100,21,EncodeTime(13,45,7,0));\r\n"
        "AddMenu('File1','File','','');\r\n"
        "AddMenu('Open1','Open','OpenClick','File1');\r\n"
        "SetEventHandler('Label1','OnClick','LabelClick');\r\n"
        "SetEventHandler('MyForm','OnClose','FormClose');\r\n");
    const QString written = Written(block);
    EXPECT_EQ(written.toStdString(), expected.toStdString());
    EXPECT_EQ(Written(written.split(QStringLiteral("\r\n"))).toStdString(), expected.toStdString());
}

TEST(VisualDesignTest, QuotesAndMemoBlanksSurviveWritingAndReading)
{
    TVisualDesign design;
    LoadDesign(design, {"AddLabel('Label1','x',1,2,3,4);", "AddMemo('Memo1',1,2,3,4);"});
    design.Controls[0].Caption = QStringLiteral("Don't");
    design.Controls[1].Lines = QStringList{" lead", "it's", "trail "};
    const QString code = CreateDesignCode(design);
    EXPECT_TRUE(code.contains("AddLabel('Label1','Don''t',1,2,3,4);"));
    EXPECT_TRUE(code.contains("SetMemoText('Memo1',' lead'+#13#10+'it''s'+#13#10+'trail ');"));
    TVisualDesign back;
    LoadDesign(back, code.split(QStringLiteral("\r\n")));
    EXPECT_EQ(back.Controls[0].Caption, QStringLiteral("Don't"));
    EXPECT_EQ(back.Controls[1].Lines, design.Controls[1].Lines);
}

TEST(VisualDesignTest, PickersWithoutValueAndTheDefaultWindow)
{
    TVisualDesign design;
    LoadDesign(design, {"AddDatePicker('D1',1,2,3,4);", "AddTimePicker('T1',1,2,3,4);"});
    const QDate today = QDate::currentDate();
    EXPECT_EQ(CreateDesignCode(design),
              QStringLiteral("CreateWindow('VisualDesignForm','Visual Designer',554,577);\r\n"
                             "AddDatePicker('D1',1,2,3,4,EncodeDate(%1,%2,%3));\r\n"
                             "AddTimePicker('T1',1,2,3,4,EncodeTime(0,0,0,0));\r\n")
                  .arg(today.year())
                  .arg(today.month())
                  .arg(today.day()));
}

TEST(VisualDesignTest, ALineThatCannotBeReadStopsTheReadingThere)
{
    const struct {
        const char* Line;
    } cases[] = {{"AddLabel('Label1','again',1,2,3,4);"},
                 {"AddLabel('1abc','x',1,2,3,4);"},
                 {"AddLabel('Label2','x',1,two,3,4);"},
                 {"AddCheckBox('Check1','x',1,2,3,4,maybe);"},
                 {"AddScrollBar('Scroll1',1,2,3,4,5,zero);"},
                 {"AddDatePicker('Date1',1,2,3,4,EncodeDate(2004,May,1));"}};
    for (const auto& c : cases) {
        TVisualDesign design;
        EXPECT_THROW(LoadDesign(design, {"AddLabel('Label1','x',1,2,3,4);", QString::fromUtf8(c.Line),
                                         "AddLabel('Label9','x',1,2,3,4);"}),
                     EDesignError)
            << c.Line;
        ASSERT_EQ(design.Controls.size(), 1u) << c.Line;
    }
    TVisualDesign design;
    LoadDesign(design, {"AddLabel('L','x',1,2,3);", "PrintLn(1);", "SetEventHandler('Nobody','OnClick','P');"});
    EXPECT_TRUE(design.Controls.empty());
    EXPECT_TRUE(design.Events.Entries().empty());
}

TEST(VisualDesignTest, TheBlockIsReplacedInPlaceOrPutFirstAndAMissingEndChangesNothing)
{
    TVisualDesign design;
    const QString code = CreateDesignCode(design);
    const QString block = QStringLiteral("// *** VisualFormStart\r\n"
                                         "// This code was created automatically. DO NOT EDIT !!!\r\n") +
                          code + QStringLiteral("// *** VisualFormEnd\r\n");

    QString withBlock = QStringLiteral("var x;\r\n// *** VisualFormStart\r\nold\r\n// *** VisualFormEnd\r\nx := 1;\r\n");
    QStringList lines;
    ASSERT_TRUE(DesignerBlockLines(withBlock, lines));
    EXPECT_EQ(lines, QStringList({"// *** VisualFormStart", "old", "// *** VisualFormEnd", ""}));
    ASSERT_TRUE(ReplaceDesignerBlock(withBlock, code));
    EXPECT_EQ(withBlock, QStringLiteral("var x;\r\n") + block + QStringLiteral("x := 1;\r\n"));

    QString without = QStringLiteral("PrintLn(1);\r\nPrintLn(2);\r\n");
    ASSERT_TRUE(DesignerBlockLines(without, lines));
    EXPECT_EQ(lines, QStringList({"PrintLn(1);", ""}));
    ASSERT_TRUE(ReplaceDesignerBlock(without, code));
    EXPECT_EQ(without, block + QStringLiteral("PrintLn(1);\r\nPrintLn(2);\r\n"));

    const QString broken = QStringLiteral("// *** VisualFormStart\r\nCreateWindow('A','B',1,2);\r\nx := 1;\r\n");
    QString kept = broken;
    EXPECT_FALSE(DesignerBlockLines(kept, lines));
    EXPECT_FALSE(ReplaceDesignerBlock(kept, code));
    EXPECT_EQ(kept, broken);
}
