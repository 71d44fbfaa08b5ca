/*
 * Gives scripts functions for reading, writing, copying, finding and removing files and folders
 * and for taking file names apart. RegisterFileFunctions hands them over, mostly from a table of
 * names, parameters and bodies. A body fetches its arguments by parameter name, resolves paths
 * with the run's own current folder and stores its result in the info object. Functions with a
 * Boolean result report failure as false, except that CreateDir raises on an empty name; the
 * functions that load or store text and ChDir raise an exception through Fail.
 */
#include "script/engine/hostlib/FileFunctions.h"

#include "platform/files/FileReplace.h"
#include "script/engine/hostlib/HostPaths.h"
#include "script/engine/runtime/InternalFunctions.h"
#include "script/engine/runtime/ProgramRun.h"
#include "script/engine/tree/CallExpr.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <stdexcept>

namespace {

const QString StringType = QStringLiteral("String");
const QString BooleanType = QStringLiteral("Boolean");

[[noreturn]] void Fail(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

// The name must be spelled as in the registration below, since the value is looked up by it.
QString Arg(const TProgramInfo& info, const char* name)
{
    return info.ReadVar(QString::fromLatin1(name)).ToString();
}

QString Local(const TProgramInfo& info, const QString& name)
{
    return LocalFilePath(name, info.Run().CurrentFolder);
}

// Script texts are stored in Windows-1252, one byte per character. DecodeText is the counterpart,
// so a text survives saving and loading as long as its characters exist in that code page.
QByteArray EncodeText(const QString& text)
{
    QStringEncoder encoder("windows-1252");
    return encoder.encode(text);
}

QString DecodeText(const QByteArray& bytes)
{
    QStringDecoder decoder("windows-1252");
    return decoder.decode(bytes);
}

void SaveStringToFile(TProgramInfo& info)
{
    const QString name = Arg(info, "fileName");
    // An empty answer means success. The message names the file as the script wrote it, not the
    // resolved path.
    if (!ReplaceFileContents(Local(info, name), EncodeText(Arg(info, "data"))).isEmpty()) {
        Fail(QStringLiteral("Cannot create file %1").arg(name));
    }
}

void LoadStringFromFile(TProgramInfo& info)
{
    const QString name = Arg(info, "fileName");
    QFile file(Local(info, name));
    // A folder is turned away before the open is tried, with the same message as a file that
    // cannot be read.
    if (QFileInfo(file.fileName()).isDir() || !file.open(QIODevice::ReadOnly)) {
        Fail(QStringLiteral("Cannot open file %1").arg(name));
    }
    info.SetResult(DecodeText(file.readAll()));
}

void AppendStringToFile(TProgramInfo& info)
{
    const QString data = Arg(info, "data");
    // With nothing to write the file is not opened, so a missing file is no error in this case.
    if (data.isEmpty()) {
        return;
    }
    const QString name = Arg(info, "fileName");
    QFile file(Local(info, name));
    // ExistingOnly keeps a missing file from being created, so appending to one fails. Append puts
    // the data at the end.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::ExistingOnly)) {
        Fail(QStringLiteral("Cannot open file %1").arg(name));
    }
    file.write(EncodeText(data));
}

// Copies through a file beside the destination that replaces it only when complete, so a failed
// copy leaves an existing destination as it was.
bool CopyFileOver(const QString& source, const QString& destination)
{
    QFile in(source);
    // Folders are turned away by isFile. The source has to be open before it is handed on, as the
    // copy is read from the device.
    if (!QFileInfo(source).isFile() || !in.open(QIODevice::ReadOnly)) {
        return false;
    }
    return ReplaceFileFromDevice(destination, in).isEmpty();
}

// The system error code of a folder that cannot be made current, and its text.
QString ChangeFolderError(const QFileInfo& folder)
{
    int code = 0;
    if (!folder.exists()) {
        // A missing folder gives 2 when the folder above it exists and 3 when that is missing too:
        // for a/b without a, the script gets "Invalid filename".
        code = QFileInfo(folder.absolutePath()).isDir() ? 2 : 3;
    } else if (!folder.isDir()) {
        code = 267; // "The directory name is invalid."
    } else {
        // It exists and is a folder, so the caller refused it for another reason, such as a
        // missing right to enter it.
        code = 5;
    }
    switch (code) {
    case 2:
        return QStringLiteral("File not found");
    case 3:
        return QStringLiteral("Invalid filename");
    case 5:
        return QStringLiteral("File access denied");
    // Reached with 267, which gives "I/O error 267".
    default:
        return QStringLiteral("I/O error %1").arg(code);
    }
}

// Makes a folder the run's current folder; the reason when it cannot be.
QString ChangeRunFolder(TProgramInfo& info, const QString& name)
{
    const QFileInfo folder(Local(info, name));
    // On Unix a folder can be entered only with its execute permission, which isExecutable tests.
    if (name.isEmpty() || !folder.isDir() || !folder.isExecutable()) {
        return ChangeFolderError(folder);
    }
    // Changes the folder of this run and leaves that of the process alone. The path is stored in
    // absolute form, so relative names used later do not depend on how this one was written.
    info.Run().CurrentFolder = folder.absoluteFilePath();
    return {};
}

// CreateDir's algorithm: the folder above first, then the folder itself.
bool ForceFolder(TProgramInfo& info, QString name)
{
    // Without the chop, a/b/ would equal its own ExtractFilePath and pass for a root in the test
    // below, so it would not be created.
    if (name.endsWith(QLatin1Char('\\')) || name.endsWith(QLatin1Char('/'))) {
        name.chop(1);
    }
    // A drive ("C:"), a root, or the empty folder part of a relative name (the current folder)
    // exists. Short relative names are made like any other.
    const bool drive = name.size() == 2 && name[1] == QLatin1Char(':');
    // This also ends the recursion: each call goes one folder up until it meets one that exists or
    // has nothing above it.
    if (name.isEmpty() || drive || QFileInfo(Local(info, name)).isDir() || ExtractFilePath(name) == name) {
        return true;
    }
    // For a/b/c the calls go up to a, whose folder part is empty, and a, a/b and a/b/c are then
    // made on the way back. mkdir makes a single level, so the folder above must succeed first; &&
    // stops at the first failure.
    return ForceFolder(info, ExtractFileDir(name)) && QDir().mkdir(Local(info, name));
}

QString SearchFile(TProgramInfo& info, const QString& name, const QString& dirList)
{
    // The name is tried as given first, so a relative name found from the current folder wins over
    // the list.
    if (QFileInfo(Local(info, name)).isFile()) {
        return name;
    }
    // Empty entries are left out because one would turn x.txt into /x.txt and search the root. The
    // list a;;b/ gives the candidates a/x.txt and b/x.txt.
    for (const QString& entry : dirList.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Joined with '/' like every other file function; a folder closed by either separator or a
        // drive gets none.
        const bool closed = entry.endsWith(QLatin1Char('\\')) || entry.endsWith(QLatin1Char('/')) ||
                            entry.endsWith(QLatin1Char(':'));
        const QString candidate = entry + (closed ? QString() : QStringLiteral("/")) + name;
        if (QFileInfo(Local(info, candidate)).isFile()) {
            // Returned as composed and not as resolved, so it stays relative when the entry was.
            return candidate;
        }
    }
    return {};
}

// A file-name part: computed once at compilation when the argument is a constant.
class TExtractFilePartFunc : public TInternalFunction {
public:
    using TPart = QString (*)(const QString&);
    explicit TExtractFilePartFunc(TPart part) : Part(part) {}

    void Execute(TProgramInfo& info) override { info.SetResult(Part(Arg(info, "fileName"))); }

    // The call is replaced by its result, so Part must depend on nothing but its argument. Where
    // that cannot be done, the expression comes back unchanged.
    TExpr* Optimize(TExpr* funcExpr) override
    {
        auto* call = dynamic_cast<TFuncExpr*>(funcExpr);
        // A call used as an instruction is left alone, as is one without exactly one argument.
        if (call == nullptr || call->IsInstruction || call->Args.size() != 1) {
            return funcExpr;
        }
        const TConstExpr* argument = AsConst(call->Args.front().get());
        if (argument == nullptr || argument->Data.size() != 1) {
            return funcExpr;
        }
        // The constant takes over the program and position of the call and is typed as a string,
        // like the function's result.
        return new TConstExpr(call->Prog, call->Pos, TVariant(Part(argument->Data.front().ToString())),
                              call->Prog->TypString);
    }

private:
    TPart Part;
};

// Params alternates parameter names and type names. An empty ResultType goes with bodies that set
// no result. Body is a plain function pointer, so the lambdas in the table must not capture
// anything.
struct TFileFunction {
    const char* Name;
    QStringList Params;
    QString ResultType;
    void (*Body)(TProgramInfo&);
};

} // namespace

void RegisterFileFunctions()
{
    const TFileFunction functions[] = {
        {"SaveStringToFile", {"fileName", StringType, "data", StringType}, {}, SaveStringToFile},
        {"LoadStringFromFile", {"fileName", StringType}, StringType, LoadStringFromFile},
        {"AppendStringToFile", {"fileName", StringType, "data", StringType}, {}, AppendStringToFile},
        {"FileExists", {"fileName", StringType}, BooleanType,
         [](TProgramInfo& info) { info.SetResult(QFileInfo(Local(info, Arg(info, "fileName"))).isFile()); }},
        {"DirExists", {"dirName", StringType}, BooleanType,
         [](TProgramInfo& info) { info.SetResult(QFileInfo(Local(info, Arg(info, "dirName"))).isDir()); }},
        {"DeleteFile", {"fileName", StringType}, BooleanType,
         [](TProgramInfo& info) {
             const QString path = Local(info, Arg(info, "fileName"));
             // A folder or a missing file gives false without a removal being tried.
             info.SetResult(QFileInfo(path).isFile() && QFile::remove(path));
         }},
        {"RenameFile", {"oldName", StringType, "newName", StringType}, BooleanType,
         [](TProgramInfo& info) {
             // QFile::rename refuses an existing target and moves across file systems.
             info.SetResult(QFile::rename(Local(info, Arg(info, "oldName")), Local(info, Arg(info, "newName"))));
         }},
        {"CopyFile", {"fileName", StringType, "destination", StringType}, BooleanType,
         [](TProgramInfo& info) {
             info.SetResult(CopyFileOver(Local(info, Arg(info, "fileName")), Local(info, Arg(info, "destination"))));
         }},
        {"ChDir", {"s", StringType}, {},
         [](TProgramInfo& info) {
             // ChDir and SetCurrentDir share ChangeRunFolder: here the reason is raised as an
             // exception, there it is reduced to false.
             if (const QString error = ChangeRunFolder(info, Arg(info, "s")); !error.isEmpty()) {
                 Fail(error);
             }
         }},
        {"CreateDir", {"dir", StringType}, BooleanType,
         [](TProgramInfo& info) {
             const QString name = Arg(info, "dir");
             // Has to be caught here, because ForceFolder takes an empty name for the current
             // folder and would report success.
             if (name.isEmpty()) {
                 Fail(QStringLiteral("Unable to create directory"));
             }
             info.SetResult(ForceFolder(info, name));
         }},
        {"RemoveDir", {"dir", StringType}, BooleanType,
         [](TProgramInfo& info) { info.SetResult(QDir().rmdir(Local(info, Arg(info, "dir")))); }},
        {"GetCurrentDir", {}, StringType,
         [](TProgramInfo& info) {
             const QString& folder = info.Run().CurrentFolder;
             // While the run has no folder of its own, the current folder of the process is the
             // answer.
             info.SetResult(folder.isEmpty() ? QDir::currentPath() : folder);
         }},
        {"SetCurrentDir", {"dir", StringType}, BooleanType,
         [](TProgramInfo& info) { info.SetResult(ChangeRunFolder(info, Arg(info, "dir")).isEmpty()); }},
        {"FileSearch", {"name", StringType, "dirList", StringType}, StringType,
         [](TProgramInfo& info) { info.SetResult(SearchFile(info, Arg(info, "name"), Arg(info, "dirList"))); }},
    };
    for (const TFileFunction& function : functions) {
        RegisterInternalFunction(std::make_shared<TLambdaFunction>(function.Body), QString::fromLatin1(function.Name),
                                 function.Params, function.ResultType);
    }
    // Kept apart from the table because these functions are objects with an Optimize of their own,
    // which a plain body cannot offer.
    const std::pair<const char*, TExtractFilePartFunc::TPart> parts[] = {
        {"ExtractFileDrive", ExtractFileDrive}, {"ExtractFileDir", ExtractFileDir},
        {"ExtractFileName", ExtractFileName},   {"ExtractFilePath", ExtractFilePath},
        {"ExtractFileExt", ExtractFileExt}};
    for (const auto& [name, part] : parts) {
        RegisterInternalFunction(std::make_shared<TExtractFilePartFunc>(part), QString::fromLatin1(name),
                                 {QStringLiteral("fileName"), StringType}, StringType);
    }
    // Takes two arguments, so it does not fit TExtractFilePartFunc, which reads and optimizes a
    // single one.
    RegisterInternalFunction(std::make_shared<TLambdaFunction>([](TProgramInfo& info) {
                                 info.SetResult(ChangeFileExt(Arg(info, "fileName"), Arg(info, "ext")));
                             }),
                             QStringLiteral("ChangeFileExt"),
                             {QStringLiteral("fileName"), StringType, QStringLiteral("ext"), StringType}, StringType);
}
