/*
 * Finds the shape near a point and reads a text from a shape file's attribute table.
 */
#include "shell/map/MapContour.h"

#include <QFile>
#include <QLineF>
#include <cmath>
#include <shapefil.h>

namespace {

double SegmentDistance(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    // t is the foot of the perpendicular, held to the segment: from (0,0) to (10,0) the point
    // (13,4) gives 1.3, cut to 1, and the distance 5. A segment of length 0 counts as its point.
    const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0) : 0.0;
    return QLineF(p, a + t * ab).length();
}

} // namespace

int ShapeNear(const TMapLayer& layer, QPointF point, double distance)
{
    for (size_t i = 0; i < layer.Shapes.size(); ++i) {
        for (const std::vector<QPointF>& part : layer.Shapes[i].Parts) {
            for (size_t k = 0; k < part.size(); ++k) {
                // The last vertex pairs with itself, so parts of a single point are tested too.
                const QPointF& next = k + 1 < part.size() ? part[k + 1] : part[k];
                if (SegmentDistance(point, part[k], next) <= distance)
                    return static_cast<int>(i);
            }
        }
    }
    return -1;
}

QString ShapeAttribute(const QString& path, int record, int field)
{
    DBFHandle table = DBFOpen(QFile::encodeName(path + QStringLiteral(".dbf")).constData(), "rb");
    if (!table)
        return QString();
    QString text;
    // The text is copied out before DBFClose frees the table's buffer.
    if (record >= 0 && record < DBFGetRecordCount(table) && field >= 0 && field < DBFGetFieldCount(table))
        text = QString::fromLocal8Bit(DBFReadStringAttribute(table, record, field)).trimmed();
    DBFClose(table);
    return text;
}
