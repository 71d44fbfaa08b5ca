#pragma once

// The small HTML pieces every built-in page shares, and the pages of logging in and out: the
// login form, the frame page after a login, the pages that return to the login form, and the page
// for an id that is no (longer a) valid session.

#include <QByteArray>
#include <QString>
#include <QStringList>

// Text for HTML content and attribute values: UTF-8 with markup characters escaped.
QByteArray Html(const QString& text);
// A value for a link's query: everything but unreserved characters percent-encoded.
QByteArray UrlValue(const QByteArray& value);
QByteArray UrlValue(const QString& value);

// "<HTML><HEAD>" with the title, the character set and (when uncached) the meta tag that keeps
// browsers from caching the page, then "</HEAD>". The title is escaped here.
QByteArray PageHead(const QString& title, bool uncached = true);
// A heading of the level (1 to 6), centred as the headings of every built-in page, on a line of
// its own.
QByteArray HtmlHeading(int level, const QString& text);
// A table cell around HTML content, with optional attributes.
QByteArray HtmlCell(const QByteArray& content, const QByteArray& attributes = {});
// A cell of text; an empty one keeps its frame with a non-breaking space.
QByteArray HtmlTextCell(const QString& text, const QByteArray& attributes = {});
// A header row in the colour, each cell of the width when one is given.
QByteArray HtmlHeaderRow(const QStringList& texts, const QByteArray& colour, const QByteArray& width = {});
// A time in the system's date and time formats.
QString WebDateTimeText(double t);
// A link; the href is escaped for its attribute, the text for content.
QByteArray HtmlLink(const QByteArray& href, const QString& text, const QByteArray& target = {});

QByteArray BuildLoginPage();
QByteArray BuildFramePage(const QByteArray& sid);
// A page with a centred level-2 heading that returns to the login form after some seconds.
QByteArray BuildReturnToLoginPage(const QString& heading, int seconds);
// German for the German language, English for every other.
QByteArray InvalidSessionPage(int languageOffset);
