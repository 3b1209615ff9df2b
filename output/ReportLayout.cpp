#include "output/ReportLayout.h"

#include "core/walk/Pacer.h"
#include "core/walk/ProjectScanner.h"

#include <QLocale>

namespace report {

namespace {

bool keepGoing(Pacer *pacer)
{
    return !pacer || pacer->tick();
}

const QStringList &headings()
{
    static const QStringList words{QStringLiteral("File Name"), QStringLiteral("Code Lines"),
                                   QStringLiteral("Comment Lines"), QStringLiteral("Total Lines")};
    return words;
}

} // namespace

qsizetype characterCount(QStringView text)
{
    qsizetype count = text.size();
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) {
            --count;
            ++i;
        }
    }
    return count;
}

QStringList reportCells(const counting::ResultRow &row)
{
    QStringList cells = row.cells();
    cells[0] = counting::visibleText(cells[0]);
    return cells;
}

QString PadRight(const QString &text, qint64 width)
{
    const qint64 length = characterCount(text);
    if (width <= length)
        return text + u' ';
    return text + QString(static_cast<qsizetype>(width - length), u' ');
}

QString RepeatChar(const QString &text, qint64 count)
{
    if (count <= 0)
        return {};
    return text.repeated(static_cast<qsizetype>(count));
}

ColumnWidths columnWidths(const std::vector<counting::ResultRow> &rows, Pacer *pacer)
{
    ColumnWidths widths = kStartWidths;
    for (const counting::ResultRow &row : rows) {
        const QStringList cells = reportCells(row);
        for (int c = 0; c < 4; ++c)
            widths[c] = std::max<qint64>(widths[c], characterCount(cells.at(c)));
        if (!keepGoing(pacer))
            break;
    }
    for (qint64 &w : widths)
        w += kColumnGap;
    return widths;
}

QString headerLine(const ColumnWidths &widths)
{
    const QStringList &h = headings();
    return PadRight(h[0], widths[0]) + PadRight(h[1], widths[1]) + PadRight(h[2], widths[2]) + h[3];
}

QString dashRule(const ColumnWidths &widths)
{
    const QString dash = QStringLiteral("-");
    return RepeatChar(dash, widths[0]) + RepeatChar(dash, widths[1]) + RepeatChar(dash, widths[2])
        + RepeatChar(dash, widths[3]);
}

QString rowLine(const QStringList &cells, const ColumnWidths &widths)
{
    return PadRight(cells.value(0), widths[0]) + PadRight(cells.value(1), widths[1])
        + PadRight(cells.value(2), widths[2]) + cells.value(3);
}

QString generatedText(const QDateTime &when)
{
    return QLocale::system().toString(when, QLocale::LongFormat);
}

std::optional<QStringList> reportLines(const ReportInput &input, Pacer *pacer)
{
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(input.rows.size()) + 12);
    lines << kReportTitle << kTitleRule << kGeneratedPrefix + input.generated;
    if (input.projectFolder)
        lines << kProjectPathPrefix + counting::visibleText(counting::nativePath(*input.projectFolder));
    lines << QString();

    const ColumnWidths widths = columnWidths(input.rows, pacer);
    if (pacer && !pacer->tick())
        return std::nullopt;
    lines << headerLine(widths) << dashRule(widths);
    for (const counting::ResultRow &row : input.rows) {
        lines << rowLine(reportCells(row), widths);
        if (!keepGoing(pacer))
            return std::nullopt;
    }

    lines << QString() << kSummaryHeading << kSummaryRule << input.summary;
    return lines;
}

QByteArray encodeLine(const QString &line, const QString &lineTerminator, NameBytes names)
{
    const QString text = line + lineTerminator;
    return names == NameBytes::Exact ? counting::nativeBytes(text) : counting::readableUtf8(text);
}

std::optional<QByteArray> reportBytes(const ReportInput &input, Pacer *pacer)
{
    const std::optional<QStringList> lines = reportLines(input, pacer);
    if (!lines)
        return std::nullopt;
    QByteArray bytes;
    for (const QString &line : *lines)
        bytes += encodeLine(line, input.lineTerminator);
    return bytes;
}

} // namespace report
