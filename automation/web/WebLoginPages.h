#pragma once

// The small HTML pieces every built-in page shares, and the pages of logging in and out: the
// login form, the frame page after a login, the pages that return to the login form, and the page
// for an id that is no (longer a) valid session.

#include <QByteArray>
#include <QString>

// Text for HTML content and attribute values: UTF-8 with markup characters escaped.
QByteArray Html(const QString& text);
// A value for a link's query: everything but unreserved characters percent-encoded.
QByteArray UrlValue(const QByteArray& value);
QByteArray UrlValue(const QString& value);

// "<HTML><HEAD>" with the title, the character set and (when uncached) the meta tag that keeps
// browsers from caching the page, then "</HEAD>". The title is escaped here.
QByteArray PageHead(const QString& title, bool uncached = true);
// A link; the href is escaped for its attribute, the text for content.
QByteArray HtmlLink(const QByteArray& href, const QString& text, const QByteArray& target = {});

QByteArray BuildLoginPage();
QByteArray BuildFramePage(const QByteArray& sid);
// A page with a centred level-2 heading that returns to the login form after some seconds.
QByteArray BuildReturnToLoginPage(const QString& heading, int seconds);
// German for the German language, English for every other.
QByteArray InvalidSessionPage(int languageOffset);
