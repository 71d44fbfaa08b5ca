#pragma once

#include <QUrl>
#include <QWidget>

class QTextBrowser;

// HTML preview (script editor) and help browser (script editor, sonde window). It shows only
// what the program gives it: pages and pictures from local files and resources, nothing remote,
// no scripts. In preview use (AllowNavigation false) only the program folder's "empty.htm" may
// be loaded; any other address is refused with the message "URL: " and the address.
//
// The window frees itself when closed; openers keep a QPointer to it, which that clears.
class TBrowserForm : public QWidget {
    Q_OBJECT
public:
    explicit TBrowserForm(QWidget* opener = nullptr);

    bool Busy = false;            // from the start of an allowed navigation until it is loaded
    bool AllowNavigation = false; // false: preview use; true: help use

    // Goes to url when allowed (the same check as a clicked link); true when it went there.
    bool Navigate(const QUrl& url);
    // Preview: puts the HTML into the document's body.
    void SetBodyHtml(const QString& html);
    QTextBrowser* Browser() const;

    // The preview page "empty.htm" in the program folder, found whatever the case of its name.
    static QUrl PreviewPageUrl();
    // Whether a navigation to url may happen in the current mode.
    bool NavigationAllowed(const QUrl& url) const;

private:
    class TBrowserView;
    TBrowserView* view;
};
