/*
 * Checks what was entered for an information entry, saves it through TInfoData and converts its
 * picture to and from bytes. SaveInfoEntry tests the right first, then the time clash, then blanks
 * values that may not be stored, and writes last.
 */
#include "shell/info/InfoEditing.h"

#include "core/base/DateHelpers.h"
#include "core/base/TextHelpers.h"
#include "core/db/DatabaseUtils.h"
#include "core/picture/GifWriter.h"

#include <QBuffer>
#include <QFileInfo>

// Unreadable text gives the same result as empty text, so callers need IsInfoValueText to tell a
// typing error from a missing value.
float ParseInfoValue(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return MissingInfoValue;
    float value = 0;
    return TryStrToSingleLocal(trimmed, value) ? value : MissingInfoValue;
}

bool IsInfoValueText(const QString& text)
{
    const QString trimmed = text.trimmed();
    float value = 0;
    return trimmed.isEmpty() || TryStrToSingleLocal(trimmed, value);
}

double InfoEntryTime(double day, double timeOfDay)
{
    return RoundToMilliseconds(int(day) + TimeOfDayWholeSeconds(timeOfDay));
}

bool InfoTimeClashes(TInfoData& data, double time, std::optional<double> originalTime)
{
    // An entry that keeps its own time would otherwise find its own row and be reported as a
    // clash.
    if (originalTime && SameTime(time, *originalTime))
        return false;
    return data.HasEntryAt(time);
}

TInfoSaveResult SaveInfoEntry(TInfoData& data, TInfoDraft draft, std::optional<double> originalTime, bool mayEdit)
{
    if (!mayEdit)
        return TInfoSaveResult::NoRight;
    if (InfoTimeClashes(data, draft.Time, originalTime))
        return TInfoSaveResult::Clash;
    // Without a cursor there are no display units to convert from, so all three values are stored
    // as missing whatever the draft holds.
    if (!data.HasCursor())
        draft.Value = draft.Value2 = draft.NewValue = MissingInfoValue;
    if (!originalTime)
        draft.Value2 = MissingInfoValue;
    data.WriteEntry(draft, originalTime);
    return TInfoSaveResult::Saved;
}

int InfoPictureFormatOfFile(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toUpper();
    if (suffix == QLatin1String("JPG") || suffix == QLatin1String("JPEG"))
        return pfJpeg;
    if (suffix == QLatin1String("GIF"))
        return pfGif;
    if (suffix == QLatin1String("BMP"))
        return pfBitmap;
    return pfNone;
}

std::optional<QByteArray> EncodeInfoPicture(const QImage& picture, int& format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (format == pfGif) {
        try {
            SaveGraphicAsGifStream(picture, buffer);
        } catch (const EGifWriteError&) {
            return std::nullopt;
        }
        return bytes;
    }
    // Any format other than GIF or bitmap becomes JPEG; the change goes back through the
    // reference, and DecodeInfoPicture needs that code to read the bytes.
    if (format != pfBitmap)
        format = pfJpeg;
    if (!picture.save(&buffer, format == pfBitmap ? "BMP" : "JPG"))
        return std::nullopt;
    return bytes;
}

QImage DecodeInfoPicture(const QByteArray& data, int format)
{
    // Indexed by the format code, so the order must match the pf values; the range test below
    // keeps the null entry from being used.
    static const char* const names[] = {nullptr, "JPG", "GIF", "BMP"};
    if (format < pfJpeg || format > pfBitmap)
        return {};
    return QImage::fromData(data, names[format]);
}
