#pragma once

#include "core/base/MessageIcons.h"

#include <QList>
#include <QStringList>
#include <mutex>

// Records every warning and error shown while it lives, with its icon, instead of showing it.
class TMessageIconCapture {
public:
    TMessageIconCapture()
        : previous(SetMessageIconSink([this](TMessageIcon icon, const QString& text) {
              const std::lock_guard lock(mutex);
              icons << icon;
              texts << text;
          }))
    {
    }
    ~TMessageIconCapture() { SetMessageIconSink(previous); }
    QList<TMessageIcon> Icons() const
    {
        const std::lock_guard lock(mutex);
        return icons;
    }
    QStringList Texts() const
    {
        const std::lock_guard lock(mutex);
        return texts;
    }
    void Clear()
    {
        const std::lock_guard lock(mutex);
        icons.clear();
        texts.clear();
    }

private:
    mutable std::mutex mutex;
    QList<TMessageIcon> icons;
    QStringList texts;
    TMessageIconSink previous;
};
