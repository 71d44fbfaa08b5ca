/*
 * Runs small scripts against the class library and compares what they print with the expected
 * text. Most tests hand a table of script endings to one helper, which puts a shared prelude
 * before each and runs it in a new engine. Runtime errors appear in the same string as the output,
 * after a bar, while exceptions caught inside the script print their message. Lists, string lists,
 * hashtables, stacks and queues are covered, and also classes that scripts derive from them. The
 * file test also looks at the raw bytes that were written.
 */
#include "script/engine/classes/ClassesLib.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Compiles and runs a script with the class library; its output, then its messages after "|".
std::string RunScript(const QString& text)
{
    TScriptEngine engine;
    // Keep the order of these locals: they are destroyed in reverse, so the run goes first, then
    // the library, then the engine they both work with.
    const auto lib = AttachClassesLib(engine);
    auto run = engine.Compile(text);
    run->Execute();
    // A run without a result object counts as empty output, so that its messages can still be
    // compared.
    QString out = run->Result() != nullptr ? run->Result()->GetText() : QString();
    for (const QString& line : run->Msgs().DisplayLines()) {
        out += QLatin1Char('|') + line;
    }
    return out.toStdString();
}

// Script is the tail of a program whose start is the table's prelude. It is a std::string so that
// entries can be joined from pieces. Expected holds the printed values without separators,
// followed by a bar and the display line for each message.
struct TCase {
    std::string Script;
    const char* Expected;
};

void RunTable(const char* prelude, const std::vector<TCase>& cases)
{
    for (const TCase& item : cases) {
        // The prelude leaves its begin open, so each tail has to supply the closing end. Columns
        // in expected messages count from the start of the joined text, prelude included.
        const QString text = QString::fromUtf8(prelude) + QString::fromStdString(item.Script);
        EXPECT_EQ(RunScript(text), item.Expected) << item.Script;
    }
}

// Runs body and prints the message of the exception it raises.
QString Catching(const char* body)
{
    // The body goes in without a semicolon after it, directly before except. The result is a
    // statement without a final semicolon, so callers add one when more follows.
    return QStringLiteral("try %1 except on E: Exception do Print(E.Message) end")
        .arg(QString::fromUtf8(body));
}

} // namespace

TEST(ClassesLibTest, ListKeepsObjectNumbersInOrder)
{
    // In the first case the insertion makes the order c, a, b: the count is 3, b is at 2, and
    // removing a returns its index 1. A second removal of a finds nothing and returns -1. In the
    // last case the prelude takes 124 characters and "l.Add(a); " another 10, so column 137 is the
    // name Get in the failing call.
    RunTable(
        "var l: TList; var a, b, c: TObject; begin l := TList.Create; a := TObject.Create; "
        "b := TObject.Create; c := TObject.Create; ",
        {
            {"l.Add(a); l.Add(b); l.Insert(0, c); Print(l.Count); Print(l.Get(0) = c); Print(l.IndexOf(b)); "
             "Print(l.Remove(a)); Print(l.Count); Print(l.Remove(a)) end",
             "3True212-1"},
            {"l.Add(a); l.Insert(1, b); l.Delete(0); Print(l.Get(0) = b); l.Clear; Print(l.Count) end",
             "True0"},
            {"l.Add(a); l.Get(1) end",
             "|Runtime Error: List index out of bounds (1) [line: 1, column: 137, pos: 137]"},
        });
}

TEST(ClassesLibTest, CommaTextQuotesWhatNeedsIt)
{
    // Items with a space, comma or quote are quoted, and inner quotes are doubled. An empty item
    // among others is written as nothing, but a lone one becomes a pair of quotes, which tells it
    // from an empty list. When read back, spaces outside quotes separate items as commas do, and a
    // final comma adds an empty item: the fourth case gives x, y "z", w, q and an empty string, so
    // five. SetCommaText can also be called as a function, and its result is empty.
    RunTable("var s: TStringList; begin s := TStringList.Create; ",
             {
                 {"s.Add('a b'); s.Add('c'); Print(s.CommaText) end", "\"a b\",c"},
                 {"s.Add('say \"hi\"'); s.Add('x,y'); s.Add(''); Print(s.CommaText) end",
                  "\"say \"\"hi\"\"\",\"x,y\","},
                 {"s.Add(''); Print(s.CommaText) end", "\"\""},
                 {"s.CommaText := ' x, \"y \"\"z\"\"\" ,w q,'; Print(s.Count); Print('[' + s.Get(1) + ']'); "
                  "Print('[' + s.Get(4) + ']') end",
                  "5[y \"z\"][]"},
                 {"Print('[' + s.SetCommaText('a,b') + ']'); Print(s.Count) end", "[]2"},
             });
}

TEST(ClassesLibTest, StringsFindNamesValuesObjectsAndText)
{
    // Searches ignore case for items and for names before the equals sign. Text is split at CR LF,
    // LF or CR alone, and comes back with CR LF after each item. In the object case the order
    // starts as c, a, b, the exchange makes it b, a, c, and the move gives a, b, c, hence b is
    // printed twice. Adding the strings of nil or of a freed list changes nothing, so the last
    // count stays 1.
    RunTable("var s, t: TStringList; var o: TObject; var i: Integer; begin s := TStringList.Create; ",
             {
                 {"s.Add('ABC'); Print(s.IndexOf('abc')); Print(s.IndexOf('x')) end", "0-1"},
                 {"s.Add('Name=x'); s.Add('Size=3'); Print(s.Values('size')); Print(s.Names(0)); "
                  "Print(s.IndexOfName('SIZE')); Print('[' + s.Values('none') + ']') end",
                  "3Name1[]"},
                 {"s.Text := 'a'#13#10'b'#10'c'#13'd'#13#10; Print(s.Count); Print(s.Strings(3)); "
                  "Print(s.Text = 'a'#13#10'b'#13#10'c'#13#10'd'#13#10) end",
                  "4dTrue"},
                 {"o := TObject.Create; s.AddObject('a', o); s.Add('b'); s.InsertObject(0, 'c', o); "
                  "Print(s.IndexOfObject(o)); Print(s.Objects(2) = nil); s.Exchange(0, 2); Print(s.Get(0)); "
                  "s.Move(0, 1); Print(s.Get(1)); s.Delete(0); Print(s.Count) end",
                  "0Truebb2"},
                 {"t := TStringList.Create; t.Add('x'); s.AddStrings(t); s.AddStrings(nil); t.Free; "
                  "s.AddStrings(t); "
                  "Print(s.Count) end",
                  "1"},
             });
}

TEST(ClassesLibTest, SortedListsAndDuplicateModes)
{
    // Find returns through i the index of a match, or else the place where the item would go: with
    // b and d in the list, c belongs at 1. By default a duplicate is ignored and Add returns the
    // index of the existing item, here 0. With dupError the failed Add leaves the count at 1, and
    // with dupAccept both spellings of b stay. A sorted list refuses Insert, since a chosen index
    // could break the order.
    RunTable("var s: TStringList; var i: Integer; begin s := TStringList.Create; ",
             {
                 {"s.Add('d'); s.Add('B'); s.Add('c'); s.Sort; Print(s.CommaText) end", "B,c,d"},
                 {"s.Sorted := true; s.Add('d'); s.Add('b'); Print(s.Find('c', i)); Print(i); "
                  "Print(s.Find('D', i)); "
                  "Print(i) end",
                  "False1True1"},
                 {"Print(s.Duplicates = dupIgnore); s.Sorted := true; s.Add('b'); Print(s.Add('B')); "
                  "Print(s.Count) end",
                  "True01"},
                 {"s.Duplicates := dupError; Print(s.Duplicates); s.Sorted := true; s.Add('b'); " +
                      std::string(Catching("s.Add('B')").toStdString()) + "; Print(s.Count) end",
                  "1String list does not allow duplicates1"},
                 {"s.Duplicates := dupAccept; s.Sorted := true; s.Add('b'); s.Add('a'); s.Add('B'); "
                  "Print(s.Count); "
                  "Print(s.Get(0)) end",
                  "3a"},
                 {"s.Sorted := true; " + std::string(Catching("s.Insert(0, 'x')").toStdString()) + " end",
                  "Operation not allowed on sorted list"},
                 {std::string(Catching("s.Duplicates := 7").toStdString()) + " end",
                  "Invalid duplicates mode (7)"},
             });
}

TEST(ClassesLibTest, SaveToFileAndLoadFromFileRoundTrip)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        QString Line;
        // The first literal is split after \xdf because the following e is a hex digit and would
        // become part of the escape.
        QByteArray Bytes; // what the file holds
    } cases[] = {
        {QStringLiteral("Grüße"), QByteArray("Gr\xfc\xdf"
                                             "e\r\n")},
        {QStringLiteral("ok \u2713"), QByteArray("ok \xe2\x9c\x93\r\n")},
    };
    // The first line is stored with one byte per character. The check mark has no such byte, so
    // the second file is in UTF-8, without a byte order mark. Loading has to tell the two apart
    // from the content alone.
    for (const auto& item : cases) {
        // Both cases use the same path, so the second save must replace the first file's content
        // completely.
        const QString path = dir.filePath(QStringLiteral("list.txt"));
        const std::string out =
            RunScript(QStringLiteral("var s, t: TStringList; begin s := TStringList.Create; "
                                     "s.Add('%1'); s.Add('x'); s.SaveToFile('%2'); "
                                     "t := TStringList.Create; t.LoadFromFile('%2'); Print(t.Get(0)); "
                                     "Print(t.Count) end")
                          .arg(item.Line, path));
        EXPECT_EQ(out, (item.Line + QStringLiteral("2")).toStdString());
        QFile file(path);
        // Opened without text mode, so that the line ends are compared as the bytes CR LF on each
        // platform.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), item.Bytes + "x\r\n");
    }
    // The directory none doesn't exist, so reading and creating the file both fail. The script
    // catches the first exception and goes on to the second.
    const QString missing = dir.filePath(QStringLiteral("none/list.txt"));
    EXPECT_EQ(
        RunScript(QStringLiteral("var s: TStringList; begin s := TStringList.Create; %1; %2 end")
                      .arg(Catching(qPrintable(QStringLiteral("s.LoadFromFile('%1')").arg(missing))),
                           Catching(qPrintable(QStringLiteral("s.SaveToFile('%1')").arg(missing))))),
        (QStringLiteral("Cannot open file ") + missing + QStringLiteral("Cannot create file ") + missing)
            .toStdString());
}

TEST(ClassesLibTest, HashtablesFindTheNewestEntryFirst)
{
    // Put with an existing key hides the older entry instead of replacing it. Size therefore
    // counts 2, and removing the key returns b and uncovers a. Missing keys yield nil, also from
    // RemoveKey. In the last case 2 + 400 entries make 402, and b must still come before a after
    // the growth.
    RunTable("var h: TIntegerHashtable; var s: TStringHashtable; var a, b: TObject; var i: Integer; begin "
             "a := TObject.Create; b := TObject.Create; h := TIntegerHashtable.Create; s := "
             "TStringHashtable.Create; ",
             {
                 {"h.Put(7, a); h.Put(7, b); Print(h.Get(7) = b); Print(h.Size); Print(h.RemoveKey(7) = b); "
                  "Print(h.Get(7) = a); Print(h.Capacity) end",
                  "True2TrueTrue256"},
                 {"h.Put(-5, a); Print(h.HasKey(-5)); Print(h.HasKey(5)); Print(h.Get(5) = nil); "
                  "Print(h.RemoveKey(5) = nil) end",
                  "TrueFalseTrueTrue"},
                 {"s.Put('Key', a); s.Put('KEY', b); Print(s.Get('key') = b); Print(s.HasKey('kEy')); "
                  "Print(s.HasKey('other')) end",
                  "TrueTrueFalse"},
                 // The table grows past its capacity; equal keys keep their order.
                 {"h.Put(3, a); h.Put(3, b); for i := 1 to 400 do h.Put(1000 + i, a); Print(h.Get(3) = b); "
                  "Print(h.Size); Print(h.Capacity > 256) end",
                  "True402True"},
             });
}

TEST(ClassesLibTest, StackAndQueue)
{
    // The stack hands back b first and the queue a first, after the same two pushes. Peek leaves
    // the entry in place, as the Pop after it returns the same object. On an empty container both
    // raise an exception that names the container.
    RunTable(
        "var st: TStack; var q: TQueue; var a, b: TObject; begin a := TObject.Create; b := TObject.Create; "
        "st := TStack.Create; q := TQueue.Create; ",
        {
            {"st.Push(a); st.Push(b); Print(st.Peek = b); Print(st.Pop = b); Print(st.Count); "
             "Print(st.Pop = a); Print(st.Count) end",
             "TrueTrue1True0"},
            {"q.Push(a); q.Push(b); Print(q.Peek = a); Print(q.Pop = a); Print(q.Pop = b); Print(q.Count) "
             "end",
             "TrueTrueTrue0"},
            {std::string(Catching("st.Pop").toStdString()) + "; " + Catching("q.Peek").toStdString() + " end",
             "Stack is emptyQueue is empty"},
        });
}

TEST(ClassesLibTest, ObjectsWithoutContainerRefuseTheirMethods)
{
    // A plain THashtable can be created but has no container behind it, unlike its integer and
    // string variants. A freed list has lost its own, while the script variable still refers to
    // the object. Both must end in a script exception that the program can catch.
    RunTable(
        "var h: THashtable; var l: TList; begin ",
        {
            {"h := THashtable.Create; " + std::string(Catching("Print(h.Size)").toStdString()) + " end",
             "The object has no container: it was not created or is destroyed"},
            {"l := TList.Create; l.Free; " + std::string(Catching("Print(l.Count)").toStdString()) + " end",
             "The object has no container: it was not created or is destroyed"},
        });
}

TEST(ClassesLibTest, ScriptClassesDerivedFromLibraryClasses)
{
    // TNames declares no constructor, so the inherited one has to give the derived object its
    // container. Joined reads CommaText without a qualifier, which must resolve to the property of
    // the object the method runs on.
    EXPECT_EQ(
        RunScript("type TNames = class(TStringList) function Joined: String; end; "
                  "function TNames.Joined: String; begin Result := CommaText end; "
                  "var n: TNames; begin n := TNames.Create; n.Add('a'); n.Add('b'); Print(n.Joined) end"),
        "a,b");
}
