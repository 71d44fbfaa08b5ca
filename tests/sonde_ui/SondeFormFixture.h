#pragma once

// A sonde window on the simulated sonde (COM5), in English, with the messages it shows recorded.

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "sonde/ui/QuorvaneSondeForm.h"
#include "tests/sonde_link/SondeFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>

// Runs the event loop until the condition holds, at most a generous time.
inline bool WaitWithEvents(const std::function<bool()>& condition, int timeoutMs = 60000)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition() && waited.elapsed() < timeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

class SondeFormFixture : public SondeFixture {
protected:
    void SetUp() override
    {
        SondeFixture::SetUp();
        SetProgramDir(home.path());
        language = LanguageOffset();
        SetLanguageOffset(EnglishOffset);
        previousSink = SetMessageSink([this](const QString& text) { messages << text; });
    }
    void TearDown() override
    {
        delete form.data();
        SetMessageSink(previousSink);
        SetLanguageOffset(language);
        SondeFixture::TearDown();
    }
    // Opens the window on the simulated sonde and waits for the connection (or the window's end).
    void Open(bool expectConnected = true)
    {
        sonde.Start();
        TSondeWindowInputs inputs;
        inputs.Port = SondeTestPort;
        form = new TQuorvaneSondeForm(inputs);
        form->show();
        ASSERT_TRUE(WaitWithEvents([this] { return !form || form->Connected(); }));
        if (expectConnected) {
            ASSERT_TRUE(form);
        }
    }
    // Waits until the sonde has answered every queued step.
    bool Settled()
    {
        return WaitWithEvents([this] { return form->State().Idle(); });
    }
    template <typename T>
    T* Find(const char* name) const
    {
        T* widget = form->findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(widget) << name;
        return widget;
    }

    QTemporaryDir home;
    QPointer<TQuorvaneSondeForm> form;
    QStringList messages;
    TMessageSink previousSink;
    int language = 0;
};
