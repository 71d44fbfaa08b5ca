#pragma once

// The open, parameter and layer texts of the port library. An open text is a stack of layers,
// the upper layer first, joined by "/"; a layer is a name, optionally ":" and an argument, then
// options, each "," + key + "=" + value. A value (or argument) may be quoted with single quotes,
// a quote inside written twice, so that a "/", "," or "=" in it is taken as it stands.

#include <QList>
#include <QPair>
#include <QString>
#include <optional>
#include <vector>

struct TPortLayer {
    QString Name;      // upper case
    QString Argument;  // unquoted
    QList<QPair<QString, QString>> Options;  // keys upper case, values unquoted, in text order

    // The value of an option; empty when absent.
    QString Option(const QString& key) const;
    bool HasOption(const QString& key) const;
};

// The layers of an open text, upper layer first. An empty text, an empty layer, a quote left
// open or an option without "=" gives no value and names the fault in error.
std::optional<std::vector<TPortLayer>> ParsePortOpenText(const QString& text, QString* error = nullptr);

// "KEY=VALUE" pairs of a parameter text ("FRAME=8N1,SPEED=9600"), with the same quoting.
std::optional<QList<QPair<QString, QString>>> ParsePortParameterText(const QString& text,
                                                                     QString* error = nullptr);

// A value from configuration (device name, password, number, modem string) as an option value
// that reads back as the same text: quoted when it holds anything but letters, digits and
// ". _ - + * # @ : ~ ^ &" characters. Texts that are safe unquoted stay as they are, so the texts the
// program composes keep their well-known form.
QString QuotePortValue(const QString& value);

// The open text with the values of password options (PASSWD, PASSWORD, PIN) replaced by "***",
// for traces and messages.
QString MaskPortOpenText(const QString& text);
