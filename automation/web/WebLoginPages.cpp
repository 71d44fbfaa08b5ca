/*
 * Builds HTML as UTF-8 byte strings: small helpers for heads, headings, cells, rows and links, and
 * the login, frame and return pages put together from them or from literal markup. Plain text
 * passes through Html before it enters markup, and query values pass through UrlValue. Parameters
 * that are already markup, such as cell content and attributes, are inserted as given, so their
 * callers must escape them.
 */
#include "automation/web/WebLoginPages.h"

#include "automation/web/HttpMessage.h"
#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"

#include <QUrl>

namespace {

constexpr int LoginTextId = 936;
constexpr int UserNameTextId = 803;
constexpr int PasswordTextId = 804;

QString LoginTitle()
{
    return QStringLiteral("VANTOR 3 ") + LangText(LoginTextId);
}

}  // namespace

QByteArray Html(const QString& text)
{
    return HtmlEscape(text.toUtf8());
}

QByteArray UrlValue(const QByteArray& value)
{
    // Bytes that are not valid UTF-8 become replacement characters before encoding, so they do not
    // survive the round trip.
    return QUrl::toPercentEncoding(QString::fromUtf8(value));
}

QByteArray UrlValue(const QString& value)
{
    return QUrl::toPercentEncoding(value);
}

QByteArray PageHead(const QString& title, bool uncached)
{
    // Pass the title as plain text, since one escaped already would show its entities. The caller
    // opens the body.
    return "<HTML><HEAD><TITLE>" + Html(title) + "</TITLE><META charset=\"utf-8\">" +
           (uncached ? QByteArray("<META http-equiv=\"expires\" content=\"0\">") : QByteArray()) + "</HEAD>\r\n";
}

QByteArray HtmlHeading(int level, const QString& text)
{
    const QByteArray tag = "H" + QByteArray::number(level);
    return "<" + tag + " align=\"center\">" + Html(text) + "</" + tag + ">\r\n";
}

QByteArray HtmlCell(const QByteArray& content, const QByteArray& attributes)
{
    return "<TD" + (attributes.isEmpty() ? QByteArray() : " " + attributes) + ">" + content + "</TD>";
}

QByteArray HtmlTextCell(const QString& text, const QByteArray& attributes)
{
    // The space entity goes to HtmlCell as markup; through Html its ampersand would be escaped and
    // the entity shown as text.
    return HtmlCell(text.isEmpty() ? QByteArray("&nbsp;") : Html(text), attributes);
}

QByteArray HtmlHeaderRow(const QStringList& texts, const QByteArray& colour, const QByteArray& width)
{
    QByteArray row = "<TR bgcolor=\"" + colour + "\">";
    for (const QString& text : texts)
        row += "<TH" + (width.isEmpty() ? QByteArray() : " width=\"" + width + "\"") + ">" + Html(text) + "</TH>";
    return row + "</TR>\r\n";
}

QString WebDateTimeText(double t)
{
    return FormatDateUser(t) + QLatin1Char(' ') + FormatTimeUser(t);
}

QByteArray HtmlLink(const QByteArray& href, const QString& text, const QByteArray& target)
{
    const QByteArray targetAttribute = target.isEmpty() ? QByteArray() : " target=\"" + target + "\"";
    // Escaping the href serves the attribute only: "a?x=1&y=2" is written with "&amp;" and the
    // browser reads it back. Values within the query need UrlValue beforehand.
    return "<A href=\"" + HtmlEscape(href) + "\"" + targetAttribute + ">" + Html(text) + "</A>";
}

QByteArray BuildLoginPage()
{
    // The field names "user" and "pwd" are the ones LogInWithWebForm reads, so both sides must
    // change together.
    return PageHead(LoginTitle()) + "<BODY><H1 align=\"center\">" + Html(LoginTitle()) +
           "</H1>\r\n<FORM action=\"CheckLog.htm\" method=\"post\">"
           "<TABLE cellspacing=\"6\" cellpadding=\"6\" border=\"1\" width=\"100%\">\r\n"
           "<TR><TD>" + Html(LangText(UserNameTextId)) + " : </TD>"
           "<TD><INPUT type=\"text\" name=\"user\" value=\"\"></TD></TR>\r\n"
           "<TR><TD>" + Html(LangText(PasswordTextId)) + " : </TD>"
           "<TD><INPUT type=\"password\" name=\"pwd\" value=\"\"></TD></TR>\r\n"
           "<TR><TD colspan=\"2\"><INPUT type=\"submit\" name=\"submit\" value=\"" + Html(LangText(LoginTextId)) +
           "\"></TD></TR>\r\n</TABLE></FORM></BODY></HTML>\r\n";
}

QByteArray BuildFramePage(const QByteArray& sid)
{
    // Percent-encoding leaves no quote or ampersand, so the id can stand in both src attributes
    // without further escaping.
    const QByteArray id = UrlValue(sid);
    return "<HTML><HEAD><TITLE>VANTOR3</TITLE></HEAD>\r\n<FRAMESET cols=\"220,*\">"
           "<FRAME name=\"LEFT_\" src=\"NavBar.htm?sid=" + id + "\">"
           "<FRAME name=\"RIGHT_\" src=\"Workspaces.htm?sid=" + id + "\">"
           "</FRAMESET></HTML>\r\n";
}

QByteArray BuildReturnToLoginPage(const QString& heading, int seconds)
{
    // With seconds 3 the content reads "3; URL=LOGIN.HTM"; the relative address resolves against
    // the page's own.
    return "<HTML><HEAD><TITLE>VANTOR 3</TITLE><META charset=\"utf-8\">"
           "<META http-equiv=\"refresh\" content=\"" + QByteArray::number(seconds) + "; URL=LOGIN.HTM\"></HEAD>\r\n"
           "<BODY><H2 align=\"center\">" + Html(heading) + "</H2></BODY></HTML>\r\n";
}

QByteArray InvalidSessionPage(int languageOffset)
{
    // The escapes are the two UTF-8 bytes of "ü". A hex escape runs on over hex digits, so it ends
    // properly here only because "l" and "s" follow; before a letter from a to f the literal would
    // have to be split.
    if (languageOffset == GermanOffset)
        return "<HTML><HEAD></HEAD><BODY><H2>Ung\xc3\xbcltige Sitzungs ID !!</H2>Sie m\xc3\xbcssen sich erneut "
               "<A HREF=\"LOGIN.htm\">anmelden</A>.</BODY></HTML>";
    return "<HTML><HEAD></HEAD><BODY><H2>Invalid session ID !!</H2>You have to <A HREF=\"LOGIN.htm\">Login</A> "
           "again.</BODY></HTML>";
}
