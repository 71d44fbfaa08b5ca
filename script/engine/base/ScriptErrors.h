#pragma once

#include "script/engine/base/ScriptPos.h"

#include <cstdint>
#include <stdexcept>

// Raised, with an empty message, after a stopping error has been added to a message list; the
// reason is in the list. Raised with a text of its own by the data stack when it is full.
class EScriptError : public std::runtime_error {
public:
    explicit EScriptError(const std::string& message = {}) : std::runtime_error(message) {}
};

// EXIT, BREAK and CONTINUE travel as these and are caught by the call or loop they leave.
class EFlowControl : public std::exception {};
class EExit : public EFlowControl {};
class EBreak : public EFlowControl {};
class EContinue : public EFlowControl {};

// A script object raised by RAISE: its message, the object's id and the place of the raise.
class EScriptException : public std::runtime_error {
public:
    EScriptException(const std::string& message, std::int32_t objectId, const TScriptPos& pos)
        : std::runtime_error(message), ObjectId(objectId), Pos(pos)
    {
    }
    std::int32_t ObjectId;
    TScriptPos Pos;
};
