#pragma once

#include "core/base/MessageIcons.h"

#include <QList>
#include <QStringList>
#include <mutex>

// Records every warning and error shown while it lives, with its icon, instead of showing it.
class TMessageIconCapture {
public:
    TMessageIconCapture()
        : previous(SetMessageIconSink([this](TMessageIcon icon, const QString& text, const QString& caption) {
              const std::lock_guard lock(mutex);
              icons << icon;
              texts << text;
              captions << caption;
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
    // Empty where the box takes the program's title.
    QStringList Captions() const
    {
        const std::lock_guard lock(mutex);
        return captions;
    }
    void Clear()
    {
        const std::lock_guard lock(mutex);
        icons.clear();
        texts.clear();
        captions.clear();
    }

private:
    mutable std::mutex mutex;
    QList<TMessageIcon> icons;
    QStringList texts;
    QStringList captions;
    TMessageIconSink previous;
};
