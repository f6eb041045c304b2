// Draws the clock's thirteen pictures: the digits "0.png" to "9.png", the two states of the time
// separator "colon.png" (lit) and "colon2.png" (dimmed), and the date separator "period.png".
//
//     draw_digits OUTPUT_FOLDER [--preview PREVIEW.png]
//
// The shapes are our own monoline design: every glyph is a centre line built from straight lines
// and elliptical arcs, stroked with round caps and joins, so that the whole set shares one stroke
// weight and one set of curves. It is drawn in amber with a soft glow on a transparent background.
// With --preview the pictures are read back from OUTPUT_FOLDER and drawn onto a near-black screen
// the way the clock draws them (stretched to each cell with smooth filtering), so that they can be
// judged at the large time-cell size and at the small date-cell size.

#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

// 256 x 384 keeps the 2:3 shape of the cells. On a screen of scale 2 the first time cell covers
// 160 x 240 pixels and one grown six steps 256 x 384, so up to there no cell enlarges a picture;
// grown ten steps (320 x 480 pixels) a cell enlarges it 1.25 times, where 128 x 192 pictures were
// enlarged 2.5 times and blurred the strokes' edges. Larger pictures cost memory and start-up
// time, and where they shrink they lose sharpness: the clock keeps the 13 loaded pictures (its 12
// working copies share their pixels) at 384 KiB each, 4.9 MiB in all against 1.2 MiB at 128 x 192
// and 7.6 MiB at 320 x 480; reading them takes about four times as long as at 128 x 192; and smooth
// filtering samples about 2 x 2 pixels for each pixel it draws, so a picture shrunk more than twice
// (3.2 times into a first time cell at scale 1, more into the date cells) shows its edges a little
// more stepped the larger it is.
constexpr int PictureWidth = 256;
constexpr int PictureHeight = 384;

// Glyphs are designed on a 1000 x 1500 grid and scaled to the picture size.
constexpr double GridWidth = 1000;
constexpr double GridHeight = 1500;

// The digits' centre lines span this box (only the bars of 2 and 4 reach a little past its right
// side); the stroke reaches half its width beyond, leaving the margin that the glow fades in.
constexpr double Stroke = 165;
constexpr double Left = 235;
constexpr double Right = 765;
constexpr double Top = 225;
constexpr double Bottom = 1275;
constexpr double Width = Right - Left;
// The waist of 3 and 8 sits a little above the middle, so that their lower bowls are the larger.
constexpr double Waist = 730;

constexpr double DotDiameter = 200;

const QColor LitTop(255, 178, 70);
const QColor LitBottom(255, 128, 0);
const QColor GlowColor(255, 96, 0);
constexpr double GlowStrength = 0.55;
// Reach of the glow's blur, as a share of the picture's width. Three times it must stay within the
// margin around the strokes, or the glow would be cut off at the edges of touching cells.
constexpr double GlowSpread = 0.045;
// The dimmed separator keeps the lit one's shape at a quarter of its light, like an unlit lamp.
constexpr double DimmedOpacity = 0.24;

struct Drawing {
    const char* fileName;
    QPainterPath shape;
    bool lit;
};

double Radians(double degrees)
{
    return degrees * std::numbers::pi / 180;
}

// The point at the given angle on the ellipse inscribed in the rectangle, with angles counted
// the way QPainterPath::arcTo counts them (counter-clockwise from three o'clock on screen).
QPointF PointOnEllipse(const QRectF& rect, double degrees)
{
    return { rect.center().x() + rect.width() / 2 * std::cos(Radians(degrees)),
        rect.center().y() - rect.height() / 2 * std::sin(Radians(degrees)) };
}

// The angle of the point on the circle where a straight line from the outer point touches it,
// taking the touching point farther to the right.
double TangentAngle(const QRectF& circle, const QPointF& outer)
{
    double radius = circle.width() / 2;
    double dx = outer.x() - circle.center().x();
    double dy = circle.center().y() - outer.y();
    double towards = std::atan2(dy, dx);
    double spread = std::acos(radius / std::hypot(dx, dy));
    double first = towards + spread;
    double second = towards - spread;
    double chosen = std::cos(first) > std::cos(second) ? first : second;
    return chosen * 180 / std::numbers::pi;
}

QRectF UpperBowl()
{
    return { Left + 22, Top, Width - 44, Waist - Top };
}

QRectF LowerBowl()
{
    return { Left, Waist, Width, Bottom - Waist };
}

QRectF TopCap()
{
    return { Left, Top, Width, Width };
}

QRectF BottomCap()
{
    return { Left, Bottom - Width, Width, Width };
}

QPainterPath Zero()
{
    QPainterPath path;
    path.arcMoveTo(TopCap(), 0);
    path.arcTo(TopCap(), 0, 180);
    path.arcTo(BottomCap(), 180, 180);
    path.closeSubpath();
    return path;
}

QPainterPath One()
{
    constexpr double stem = 560;
    QPainterPath path;
    path.moveTo(330, Top + 150);
    path.lineTo(stem, Top);
    path.lineTo(stem, Bottom);
    return path;
}

QPainterPath Two()
{
    QPainterPath path;
    QRectF cap = TopCap();
    QPointF corner(Left, Bottom);
    constexpr double start = 165;
    double end = TangentAngle(cap, corner);
    if (end > start)
        end -= 360;
    path.arcMoveTo(cap, start);
    path.arcTo(cap, start, end - start);
    path.lineTo(corner);
    path.lineTo(Right + 10, Bottom);
    return path;
}

QPainterPath Three()
{
    constexpr double tongue = 415;
    QPainterPath path;
    path.arcMoveTo(UpperBowl(), 158);
    path.arcTo(UpperBowl(), 158, -248);
    path.lineTo(tongue, Waist);
    path.moveTo(tongue, Waist);
    path.lineTo(UpperBowl().center().x(), Waist);
    path.arcTo(LowerBowl(), 90, -245);
    return path;
}

QPainterPath Four()
{
    constexpr double bar = 900;
    constexpr double stem = 625;
    QPainterPath path;
    path.moveTo(Left + 25, Top);
    path.lineTo(Left, bar);
    path.lineTo(Right + 15, bar);
    path.moveTo(stem, Top + 260);
    path.lineTo(stem, Bottom);
    return path;
}

QPainterPath Five()
{
    QRectF bowl(Left, 640, Width, Bottom - 640);
    constexpr double join = 140;
    QPointF joint = PointOnEllipse(bowl, join);
    QPainterPath path;
    path.moveTo(Right, Top);
    path.lineTo(joint.x(), Top);
    path.lineTo(joint);
    path.arcTo(bowl, join, -(join + 152));
    return path;
}

QPainterPath Six()
{
    QRectF bowl(Left, 660, Width, Bottom - 660);
    constexpr double hook = 38;
    QPainterPath path;
    path.arcMoveTo(TopCap(), hook);
    path.arcTo(TopCap(), hook, 180 - hook);
    path.lineTo(Left, bowl.center().y());
    path.arcTo(bowl, 180, 360);
    return path;
}

QPainterPath Seven()
{
    QPainterPath path;
    path.moveTo(Left, Top);
    path.lineTo(Right, Top);
    path.lineTo(415, Bottom);
    return path;
}

QPainterPath Eight()
{
    QPainterPath path;
    path.addEllipse(UpperBowl());
    path.addEllipse(LowerBowl());
    return path;
}

// Nine is six turned half a turn about the middle of the grid, so the two stay true to each other.
QPainterPath Nine()
{
    QTransform turn;
    turn.translate(GridWidth / 2, GridHeight / 2);
    turn.rotate(180);
    turn.translate(-GridWidth / 2, -GridHeight / 2);
    return turn.map(Six());
}

QPainterPath Outline(const QPainterPath& centreLine)
{
    QPainterPathStroker stroker;
    stroker.setWidth(Stroke);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath outline = stroker.createStroke(centreLine);
    outline.setFillRule(Qt::WindingFill);
    return outline;
}

QPainterPath Dot(double centreY)
{
    QPainterPath path;
    path.addEllipse(QPointF(GridWidth / 2, centreY), DotDiameter / 2, DotDiameter / 2);
    return path;
}

// The two dots stand evenly about the middle of the digits' height.
QPainterPath Colon()
{
    constexpr double middle = (Top + Bottom) / 2;
    constexpr double offset = 235;
    return Dot(middle - offset) + Dot(middle + offset);
}

// The period sits on the digits' baseline: its bottom meets the bottom of their strokes.
QPainterPath Period()
{
    return Dot(Bottom + Stroke / 2 - DotDiameter / 2);
}

// One pass of a box blur along each of `lines` lines of `count` values, `step` apart within a line
// and `lineStep` apart from line to line; values beyond the ends count as 0. The sum over the box
// moves along the line, so that a pass costs the same whatever the radius.
void BoxBlur(const std::vector<float>& in, std::vector<float>& out, int count, int lines, int step, int lineStep, int radius)
{
    for (int line = 0; line < lines; ++line) {
        const float* from = in.data() + std::ptrdiff_t(line) * lineStep;
        float* to = out.data() + std::ptrdiff_t(line) * lineStep;
        auto at = [&](int i) { return i >= 0 && i < count ? from[std::ptrdiff_t(i) * step] : 0.0f; };
        double sum = 0;
        for (int k = 0; k <= radius; ++k)
            sum += at(k);
        for (int i = 0; i < count; ++i) {
            to[std::ptrdiff_t(i) * step] = float(sum / (2 * radius + 1));
            sum += at(i + radius + 1) - at(i - radius);
        }
    }
}

// Three rounds of box blurs across and down come close to a Gaussian blur of the alpha values.
void Blur(std::vector<float>& values, int width, int height, int radius)
{
    std::vector<float> scratch(values.size());
    for (int round = 0; round < 3; ++round) {
        BoxBlur(values, scratch, width, height, 1, width, radius);
        BoxBlur(scratch, values, height, width, width, 1, radius);
    }
}

QImage Draw(const QPainterPath& shape, bool lit)
{
    QTransform toPicture = QTransform::fromScale(PictureWidth / GridWidth, PictureHeight / GridHeight);
    QPainterPath scaled = toPicture.map(shape);

    QImage core(PictureWidth, PictureHeight, QImage::Format_ARGB32_Premultiplied);
    core.fill(Qt::transparent);
    {
        QPainter painter(&core);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient light(0, PictureHeight * Top / GridHeight, 0, PictureHeight * Bottom / GridHeight);
        light.setColorAt(0, LitTop);
        light.setColorAt(1, LitBottom);
        painter.setOpacity(lit ? 1.0 : DimmedOpacity);
        painter.fillPath(scaled, light);
    }
    if (!lit)
        return core;

    std::vector<float> alpha(std::size_t(PictureWidth) * PictureHeight);
    for (int y = 0; y < PictureHeight; ++y) {
        auto const* line = reinterpret_cast<const QRgb*>(core.constScanLine(y));
        for (int x = 0; x < PictureWidth; ++x)
            alpha[std::size_t(y) * PictureWidth + x] = float(qAlpha(line[x])) / 255.0f;
    }
    int radius = std::max(1, int(std::lround(PictureWidth * GlowSpread)));
    Blur(alpha, PictureWidth, PictureHeight, radius);

    QImage result(PictureWidth, PictureHeight, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < PictureHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < PictureWidth; ++x) {
            float a = std::clamp(alpha[std::size_t(y) * PictureWidth + x] * float(GlowStrength), 0.0f, 1.0f);
            line[x] = qRgba(int(std::lround(GlowColor.red() * a)), int(std::lround(GlowColor.green() * a)),
                int(std::lround(GlowColor.blue() * a)), int(std::lround(255 * a)));
        }
    }
    QPainter painter(&result);
    painter.drawImage(0, 0, core);
    return result;
}

std::vector<Drawing> AllDrawings()
{
    return {
        { "0.png", Outline(Zero()), true },
        { "1.png", Outline(One()), true },
        { "2.png", Outline(Two()), true },
        { "3.png", Outline(Three()), true },
        { "4.png", Outline(Four()), true },
        { "5.png", Outline(Five()), true },
        { "6.png", Outline(Six()), true },
        { "7.png", Outline(Seven()), true },
        { "8.png", Outline(Eight()), true },
        { "9.png", Outline(Nine()), true },
        { "colon.png", Colon(), true },
        { "colon2.png", Colon(), false },
        { "period.png", Period(), true },
    };
}

bool WritePictures(const QDir& folder)
{
    for (const Drawing& drawing : AllDrawings()) {
        QString path = folder.filePath(QString::fromLatin1(drawing.fileName));
        if (!Draw(drawing.shape, drawing.lit).save(path, "PNG")) {
            std::fprintf(stderr, "draw_digits: cannot write %s\n", qPrintable(path));
            return false;
        }
    }
    return true;
}

// Draws a row of cells `gap` pixels apart: ':' stands for the lit separator, ';' for the dimmed one
// and '.' for the period. Each cell's picture is copied into a fresh 32-bit picture and stretched
// over the cell with smooth filtering, as the clock does.
void DrawRow(QPainter& painter, const QDir& folder, const QString& text, QRect cell, int gap)
{
    for (QChar character : text) {
        QString name;
        if (character.isDigit())
            name = QString(character) + u".png"_qs;
        else if (character == u':')
            name = u"colon.png"_qs;
        else if (character == u';')
            name = u"colon2.png"_qs;
        else
            name = u"period.png"_qs;
        QImage source(folder.filePath(name));
        QImage working(source.width(), source.height(), QImage::Format_ARGB32_Premultiplied);
        working.fill(Qt::transparent);
        QPainter(&working).drawImage(0, 0, source);
        painter.drawImage(cell, working, working.rect());
        cell.translate(cell.width() + gap, 0);
    }
}

// The preview shows the clock's screen with the time cells at four times their default size (all
// ten digits and both separator states; the screen is as wide as such a row, wider than a common
// 1920-pixel screen), the date cells at their size and place, and below it the first date magnified
// eight times without smoothing so that its pixels can be judged.
bool WritePreview(const QDir& folder, const QString& path)
{
    constexpr int cellWidth = 320;
    constexpr int cellHeight = 480;
    constexpr int dateWidth = 24;
    constexpr int dateHeight = 36;
    constexpr int screenWidth = 8 * cellWidth + 80;
    constexpr int screenHeight = 1080;
    constexpr int zoom = 8;
    const QColor background(2, 0, 0);

    QImage screen(screenWidth, screenHeight, QImage::Format_RGB32);
    screen.fill(background);
    {
        QPainter painter(&screen);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        DrawRow(painter, folder, u"2024.02.29"_qs, QRect(30, 20, dateWidth, dateHeight), 1);
        DrawRow(painter, folder, u"1357.86.10"_qs, QRect(30 + 11 * (dateWidth + 1), 20, dateWidth, dateHeight), 1);
        DrawRow(painter, folder, u"23:59;58"_qs, QRect(40, 70, cellWidth, cellHeight), 0);
        DrawRow(painter, folder, u"01;47:36"_qs, QRect(40, 70 + cellHeight + 20, cellWidth, cellHeight), 0);
    }

    QRect dates(20, 12, 11 * (dateWidth + 1), dateHeight + 16);
    QImage magnified = screen.copy(dates).scaled(dates.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QImage preview(screenWidth, screenHeight + magnified.height() + 20, QImage::Format_RGB32);
    preview.fill(QColor(40, 40, 40));
    {
        QPainter painter(&preview);
        painter.drawImage(0, 0, screen);
        painter.drawImage(0, screenHeight + 20, magnified);
    }
    if (!preview.save(path, "PNG")) {
        std::fprintf(stderr, "draw_digits: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}

int main(int argc, char** argv)
{
    const char* output = nullptr;
    const char* preview = nullptr;
    bool understood = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--preview") == 0 && i + 1 < argc)
            preview = argv[++i];
        else if (!output && argv[i][0] != '-')
            output = argv[i];
        else
            understood = false;
    }
    if (!output || !understood) {
        std::fprintf(stderr, "usage: draw_digits OUTPUT_FOLDER [--preview PREVIEW.png]\n");
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(output));
    if (!folder.mkpath(u"."_qs)) {
        std::fprintf(stderr, "draw_digits: cannot create %s\n", output);
        return 1;
    }
    if (!WritePictures(folder))
        return 1;
    if (preview && !WritePreview(folder, QString::fromLocal8Bit(preview)))
        return 1;
    return 0;
}
