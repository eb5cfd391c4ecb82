/*
 * Draws every icon in code with QPainter onto a transparent pixmap, so no image files are needed.
 * A shared helper paints the rounded, captioned tiles used for the editor and edit-command icons.
 * The application, link and live icons are drawn shape by shape. Each call paints a new pixmap;
 * nothing is kept between calls.
 */
#include "app/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace k7 {

namespace {

// Edge of the toolbar icons in pixels; the tile is inset 2 px on each side, leaving a 28 px
// square.
constexpr int IconSize = 32;

// A rounded tile in `colour` with a short caption.
QIcon Badge(const QColor& colour, const QString& caption)
{
    QPixmap pm(IconSize, IconSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour.darker(160), 1.5));
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(2, 2, IconSize - 4, IconSize - 4), 6, 6);
    QFont f;
    // Captions of three or more characters, such as "SET", get the smaller 10 px font to fit the
    // tile; one or two characters use 13 px.
    f.setPixelSize(caption.size() > 2 ? 10 : 13);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, IconSize, IconSize), Qt::AlignCenter, caption);
    return QIcon(pm);
}

} // namespace

QIcon ApplicationIcon()
{
    // Three faders on a dark console panel.
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 44, 52));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
    // Top edge of each fader cap: the left one lowest at 38, the middle one highest at 20.
    const int caps[3] = {38, 20, 30};
    for (int i = 0; i < 3; ++i) {
        // Fader centres at x 14, 32 and 50, 18 px apart on the 64 px panel.
        const int x = 14 + i * 18;
        p.setBrush(QColor(120, 126, 138));
        p.drawRect(QRectF(x - 1.5, 10, 3, 44));
        p.setBrush(i == 1 ? QColor(220, 40, 40) : QColor(235, 235, 235));
        p.drawRoundedRect(QRectF(x - 7, caps[i], 14, 8), 2, 2);
    }
    return QIcon(pm);
}

QIcon EditorIcon(EditorId id)
{
    switch (id) {
    case EditorId::ChannelGrid: return Badge(QColor(46, 125, 50), "IN");
    case EditorId::SetGrid: return Badge(QColor(0, 121, 107), "SET");
    case EditorId::CueGrid: return Badge(QColor(198, 40, 40), "Q");
    case EditorId::CueNotes: return Badge(QColor(121, 85, 72), "N");
    case EditorId::CGTitleGrid: return Badge(QColor(21, 101, 192), "CG");
    case EditorId::RelayGrid: return Badge(QColor(239, 108, 0), "RL");
    case EditorId::MIDIlistGrid: return Badge(QColor(106, 27, 154), "MC");
    case EditorId::MIDIprogramGrid: return Badge(QColor(123, 31, 162), "PC");
    case EditorId::MIDIChannelsGrid: return Badge(QColor(69, 39, 160), "CH");
    case EditorId::MachineControlGrid: return Badge(QColor(55, 71, 79), "MT");
    case EditorId::Tracking: return Badge(QColor(0, 96, 160), "TR");
    }
    // Reached only for an id outside the listed cases; the null icon draws nothing.
    return {};
}

QIcon EditIcon(int which)
{
    // Any value above 2 gives the paste caption; 0 gives a single symbol character rather than a
    // letter.
    const QString caption = which == 0   ? QString(QChar(0x21B6))
                            : which == 1 ? QStringLiteral("X")
                            : which == 2 ? QStringLiteral("C")
                                         : QStringLiteral("V");
    return Badge(QColor(96, 125, 139), caption);
}

QIcon LinkIcon(bool toConsole)
{
    QPixmap pm(IconSize, IconSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 30, 30), 1.5));
    p.setBrush(QColor(90, 90, 100));
    p.drawRect(QRectF(3, 18, 26, 10)); // the console
    QPainterPath arrow;
    // Towards the console the red arrow points down, its tip at y 16 just above the bar's top at
    // 18; otherwise the green arrow points up, tip at y 3.
    if (toConsole) {
        arrow.moveTo(16, 16);
        arrow.lineTo(9, 8);
        arrow.lineTo(23, 8);
    } else {
        arrow.moveTo(16, 3);
        arrow.lineTo(9, 11);
        arrow.lineTo(23, 11);
    }
    arrow.closeSubpath();
    p.setBrush(toConsole ? QColor(198, 40, 40) : QColor(46, 125, 50));
    p.drawPath(arrow);
    return QIcon(pm);
}

QIcon LiveIcon()
{
    QPixmap pm(IconSize, IconSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 30, 30));
    p.drawEllipse(QRectF(8, 8, 16, 16));
    return QIcon(pm);
}

} // namespace k7
