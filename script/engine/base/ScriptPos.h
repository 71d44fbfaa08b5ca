#pragma once

#include <QString>

// One registered source text: the main text "*MainModule*" or an included file.
struct TSourceFile {
    QString Name;
    QString Text;
};

inline const QString MainModuleName = QStringLiteral("*MainModule*");

// A place in a script text, carried by tokens, messages, nodes and script exceptions. Pos is the
// 1-based character index; Line and Col are 1-based. Unset when Pos is -1.
struct TScriptPos {
    int Pos = -1;
    int Line = -1;
    int Col = -1;
    const TSourceFile* SourceFile = nullptr;

    bool IsNull() const { return Pos == -1; }
    bool IsMainModule() const { return SourceFile == nullptr || SourceFile->Name == MainModuleName; }
};

inline constexpr TScriptPos NullPos{};
