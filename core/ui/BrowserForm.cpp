/*
 * Shows local HTML in a window whose text browser asks the form before it moves. Navigate and
 * clicked links both end in doSetSource, which calls NavigationAllowed, reports a refusal or a
 * missing page, and otherwise loads the page with Busy set. SetBodyHtml writes into the view
 * directly, without that check.
 */
#include "core/ui/BrowserForm.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/db/DatabaseUtils.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

constexpr int PageMissingText = 9995;

// Fragment and dot segments do not count: help/../empty.htm#top equals empty.htm of the same
// folder.
QUrl Comparable(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveFragment | QUrl::NormalizePathSegments);
}

bool IsLocal(const QUrl& url)
{
    return url.isLocalFile() || url.scheme() == QLatin1String("qrc");
}

} // namespace

// The view asks the form before every navigation and refuses every remote resource.
class TBrowserForm::TBrowserView : public QTextBrowser {
public:
    TBrowserView(TBrowserForm* form) : QTextBrowser(form), form(form)
    {
        // A clicked link stays in this view and goes through doSetSource, instead of being handed
        // to the desktop's browser.
        setOpenExternalLinks(false);
        setOpenLinks(true);
    }

    QVariant loadResource(int type, const QUrl& name) override
    {
        // Names inside a page are often relative, so the scheme is judged after resolving; a name
        // still without one goes on to the base class.
        const QUrl resolved = source().isValid() ? source().resolved(name) : name;
        if (!resolved.scheme().isEmpty() && !IsLocal(resolved)) {
            return {};
        }
        return QTextBrowser::loadResource(type, name);
    }

protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override
    {
        const QUrl resolved = source().isValid() ? source().resolved(name) : name;
        if (!form->NavigationAllowed(resolved)) {
            ShowMessage(QStringLiteral("URL: ") + resolved.toString());
            return;
        }
        // A missing page says so, as a browser does, instead of leaving the window blank.
        if (resolved.isLocalFile() && !QFileInfo::exists(resolved.toLocalFile())) {
            // The view's source stays as it was, so Navigate returns false unless the view was
            // already at this address. Escaping keeps a path with & or < readable.
            setHtml(QStringLiteral("<p>%1</p>").arg(LangText1(PageMissingText, resolved.toLocalFile()).toHtmlEscaped()));
            return;
        }
        form->Busy = true;
        QTextBrowser::doSetSource(resolved, type);
        form->Busy = false;
    }

private:
    TBrowserForm* form;
};

TBrowserForm::TBrowserForm(QWidget* opener) : QWidget(opener, Qt::Window)
{
    setObjectName("BrowserForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("VANTOR3 HTML Preview");
    resize(681, 520);
    view = new TBrowserView(this);
    view->setObjectName("WebBrowser");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
}

bool TBrowserForm::Navigate(const QUrl& url)
{
    view->setSource(url);
    // setSource returns nothing, so success is read from where the view ended up.
    return Comparable(view->source()) == Comparable(url);
}

void TBrowserForm::SetBodyHtml(const QString& html)
{
    view->setHtml(html);
}

QTextBrowser* TBrowserForm::Browser() const
{
    return view;
}

QUrl TBrowserForm::PreviewPageUrl()
{
    return QUrl::fromLocalFile(StoredFilePath(ProgramDir(), QStringLiteral("empty.htm")));
}

bool TBrowserForm::NavigationAllowed(const QUrl& url) const
{
    // Tested first, so that AllowNavigation cannot open a remote address.
    if (!IsLocal(url)) {
        return false;
    }
    return AllowNavigation || Comparable(url) == Comparable(PreviewPageUrl());
}
