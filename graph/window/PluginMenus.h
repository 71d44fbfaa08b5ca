#pragma once

// The plug-in menus of a graph window: every script file of the plug-in folders becomes a menu
// item, its name ("Tools#Export#Run.pas") giving the submenu path and the caption.

#include "core/base/ServiceRegistry.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class IGraphScriptEvents;
class QObject;
class QPicture;

// The plug-in folders of a graph window, in menu order: graph, import, export.
enum TPluginKind : int { pkGraph = 0, pkImport = 1, pkExport = 2 };

// What a plug-in script learns of the window that runs it.
struct TGraphPluginSlot {
    QString Station;
    QString Sensor;
    int Color = 0; // stored form, red in the low byte
    double YMin = 0;
    double YMax = 0;
};

struct TGraphPluginRuler {
    double Time = 0;
    double Value = 0;
};

// The window's drawing surface as a plug-in draws on it: a drawing shown there is painted over the
// graph, after the graph itself, until it is replaced or the graph is drawn anew.
struct TGraphPluginSurface {
    std::function<QSize()> Size;
    std::function<void(std::shared_ptr<const QPicture> drawing)> Show;
    explicit operator bool() const { return Size && Show; }
};

struct TGraphPluginContext {
    int Workspace = 0;
    double Start = 0;
    double End = 0;
    std::vector<TGraphPluginSlot> Slots; // every curve, the first one first
    int ActiveSensor = 1;
    double YMin = 0; // the active curve's axis
    double YMax = 0;
    TGraphPluginRuler LeftRuler; // the earlier of the two
    TGraphPluginRuler RightRuler;
    TGraphPluginRuler CurrentRuler;
    QString ExportFile; // an export plug-in's chosen file (file mode)
    QString ExportPath; // an export plug-in's chosen folder, ending with "/" (folder mode)
    // Takes a program the run left running (a script window or timer) to hear the window's
    // events; it frees itself after OnGraphWindowClosed.
    std::function<void(IGraphScriptEvents*)> AttachEvents;
    TGraphPluginSurface Surface;
    // The window itself: the plug-in's script reads its period, axis and rulers and moves its
    // rulers live through the graph window service.
    QObject* Window = nullptr;
};

// Runs plug-in scripts; registered by the script environment. Until then the plug-in items are
// listed but disabled.
class IGraphPluginService {
public:
    virtual ~IGraphPluginService() = default;
    // A graph or export plug-in; its messages or result are shown.
    virtual void RunPlugin(TPluginKind kind, const QString& scriptFile,
                           const TGraphPluginContext& context) = 0;
    // An import plug-in for the chosen file: the script's result text, beginning with "-" when it
    // failed to compile or run.
    virtual QString RunImportPlugin(const QString& scriptFile, const QString& importFile, int workspace,
                                    const QString& sensor) = 0;
};
using GraphPluginService = TService<IGraphPluginService>;

// What an export plug-in asks before it runs, by the first character of its file name: "-" a
// folder, "+" nothing, anything else a file.
enum class TExportPluginTarget { File, Folder, None };
TExportPluginTarget ExportPluginTarget(const QString& scriptFile);

// The file an import plug-in writes its converted output to: the chosen file with the extension
// ".temp".
QString ImportPluginOutputFile(const QString& importFile);

// <programDir>/Plugins/Graph/, .../Import/ or .../Export/.
QString PluginFolder(const QString& programDir, TPluginKind kind);

struct TPluginMenuEntry {
    QStringList SubMenus; // captions from the top down
    QString Caption;
    QString Path; // the script file
    bool operator==(const TPluginMenuEntry&) const = default;
};

// The regular files of a folder, by name; none for a missing folder. Hidden files make no menu
// entries; start-up scripts run hidden too (withHidden).
QStringList PluginFiles(const QString& folder, bool withHidden = false);

// The entry of a file "A#B#Name.ext": Name in the sub-menu B of A. The graph window's file names
// may begin with the export target marks "-" and "+", which no caption shows (withTargetMarks).
TPluginMenuEntry PluginMenuEntry(const QString& path, bool withTargetMarks = true);

// The component name of a submenu: its caption reduced to 0-9, A-Z, a-z and "_", then "menuitem".
QString PluginSubMenuName(const QString& caption);
