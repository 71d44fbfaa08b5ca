#pragma once

#include <QString>
#include <functional>

// Every user-facing message of the logic libraries goes through this one sink. The program
// installs a sink that shows a box in the user-interface thread; tests install one that records,
// so no test and no worker thread ever waits on a modal box.
using TMessageSink = std::function<void(const QString& text)>;

// The caption of the program's own message boxes (windows carry their own titles alone).
inline constexpr char ProgramTitle[] = "VANTOR 3";

// Shows a message to the user through the installed sink (a no-op without one).
void ShowMessage(const QString& text);

// Installs a sink and returns the one it replaces.
TMessageSink SetMessageSink(TMessageSink sink);

// Messages that close themselves after some seconds (or on OK) go through a sink of their own;
// the program's sink shows them without waiting. Without a sink the caption and the text go to
// the message sink.
using TTimedMessageSink = std::function<void(const QString& caption, const QString& text, int seconds)>;
void ShowSelfClosingMessage(const QString& caption, const QString& text, int seconds);
TTimedMessageSink SetTimedMessageSink(TTimedMessageSink sink);

// Yes/no questions to the user go through a sink of their own, called in the caller's thread (the
// program's sink waits for the answer from the user-interface thread). Without a sink the answer
// is no, the answer that changes nothing.
enum class TQuestionIcon { Question, Information, Warning };
enum class TQuestionButtons { YesNo, YesNoCancel, YesCancel, OkCancel };
struct TQuestion {
    QString Text;
    QString Caption = QString::fromLatin1(ProgramTitle);  // empty: a box without caption
    TQuestionIcon Icon = TQuestionIcon::Question;
    TQuestionButtons Buttons = TQuestionButtons::YesNo;
    // The answer that changes nothing (No, or Cancel) is the default button: a question whose Yes
    // deletes or overwrites is not answered by a stray Enter.
    bool NoByDefault = false;
};
using TQuestionSink = std::function<bool(const TQuestion& question)>;
// True when the user answered Yes (or OK).
bool AskUser(const TQuestion& question);
// A plain question: the program's caption, Yes and No, Yes the default.
bool AskQuestion(const QString& text);
TQuestionSink SetQuestionSink(TQuestionSink sink);
// A sink that looks at the text alone (tests that only answer).
TQuestionSink SetQuestionSink(std::function<bool(const QString& text)> sink);

// Lines for the program's own log: failures that nobody sees in a window but must not vanish.
// The default sink writes to the Qt log (stderr); the program points it at its log file.
using TProgramLogSink = std::function<void(const QString& line)>;
void LogProgramLine(const QString& line);
TProgramLogSink SetProgramLogSink(TProgramLogSink sink);
