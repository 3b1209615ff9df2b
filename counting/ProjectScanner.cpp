#include "counting/ProjectScanner.h"

#include "counting/FaultInjection.h"
#include "counting/Pacer.h"

#include <QDir>

#include <algorithm>
#include <array>
#include <system_error>

namespace fs = std::filesystem;

namespace counting {

namespace {

bool isMissing(const std::error_code &ec)
{
    return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory
        || ec == std::errc::too_many_symbolic_link_levels;
}

// Paths inside the walk are kept as plain native strings: a std::filesystem
// path also holds a list of its components, and with one path per open
// folder and per entry, memory would grow with the square of the depth
// (hundreds of MB for a folder chain that nears the path length limit).
using NativeString = fs::path::string_type;

struct Entry {
    NativeString path;
    NativeString fileName;
    QString name;
    bool folder = false;
    bool link = false;
};

struct Frame {
    NativeString canonical;
    QString relative; // relative folder with a trailing '/', empty at the root
    std::vector<Entry> entries;
    std::size_t next = 0;
};

struct ListError {
    QString folder;
    QString reason;
};

QString nameFromNative(const NativeString &name)
{
#if defined(Q_OS_WIN)
    return QString::fromStdWString(name);
#else
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
#endif
}

// Name order ignoring case (QString's case-insensitive order), with a quick
// path for the plain ASCII stretch at the start of two names.
int compareNamesNoCase(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype i = 0;
    for (; i < n; ++i) {
        const char16_t ca = a.at(i).unicode();
        const char16_t cb = b.at(i).unicode();
        if (ca >= 0x80 || cb >= 0x80)
            return QStringView(a).mid(i).compare(QStringView(b).mid(i), Qt::CaseInsensitive);
        const char16_t la = (ca >= 'A' && ca <= 'Z') ? ca + 32 : ca;
        const char16_t lb = (cb >= 'A' && cb <= 'Z') ? cb + 32 : cb;
        if (la != lb)
            return la < lb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool walkOrder(const Entry &a, const Entry &b)
{
    const int c = compareNamesNoCase(a.name, b.name);
    if (c != 0)
        return c < 0;
    return a.fileName < b.fileName;
}

// Sorts a folder's entries into walk order in short steps (sorted runs, then
// merges of neighbouring runs), telling the pacer after each, so a folder of
// a hundred thousand entries does not hold up the event loop.
void sortInSteps(std::vector<Entry> &entries, Pacer *pacer)
{
    constexpr std::size_t kRun = 2048;
    const std::size_t n = entries.size();
    const auto at = [&](std::size_t i) { return entries.begin() + static_cast<std::ptrdiff_t>(std::min(i, n)); };
    for (std::size_t i = 0; i < n; i += kRun) {
        std::sort(at(i), at(i + kRun), walkOrder);
        if (pacer)
            pacer->tick();
    }
    for (std::size_t width = kRun; width < n; width *= 2) {
        for (std::size_t i = 0; i + width < n; i += 2 * width) {
            std::inplace_merge(at(i), at(i + width), at(i + 2 * width), walkOrder);
            if (pacer)
                pacer->tick();
        }
    }
}

// Lists one folder: sub-folders and project files only, in walk order.
// Returns false with err set when the folder cannot be listed; a folder that
// has disappeared lists as empty. The pacer is told after every entry.
bool listFolder(const fs::path &dir, std::vector<Entry> &out, ListError &err, Pacer *pacer)
{
    if (const auto &hook = faultHooks().listFolder) {
        if (QString why = hook(dir); !why.isEmpty()) {
            err = {nativePath(dir), why};
            return false;
        }
    }
    std::error_code ec;
    fs::directory_iterator it(dir, fs::directory_options::none, ec);
    if (ec) {
        if (isMissing(ec))
            return true;
        err = {nativePath(dir), QString::fromStdString(ec.message())};
        return false;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (pacer)
            pacer->tick();
        const fs::directory_entry &de = *it;
        Entry e;
        std::error_code tec;
        // The entry's type comes with the listing; only links need a look
        // at what they lead to.
        e.link = de.is_symlink(tec);
        if (!tec) {
            if (e.link) {
                const fs::file_status st = fs::status(de.path(), tec);
                e.folder = !tec && fs::is_directory(st);
                if (!tec && !fs::exists(st))
                    continue;
            } else {
                e.folder = de.is_directory(tec);
            }
        }
        if (tec) {
            if (isMissing(tec))
                continue; // a link that leads nowhere, or an entry that just went away
            err = {nativePath(de.path()), QString::fromStdString(tec.message())};
            return false;
        }
        const NativeString &full = de.path().native();
        const auto cut = full.find_last_of(fs::path::preferred_separator);
        e.fileName = (cut == NativeString::npos) ? full : full.substr(cut + 1);
        e.name = nameFromNative(e.fileName);
        if (!e.folder && !isProjectFileName(e.name))
            continue;
        e.path = full;
        out.push_back(std::move(e));
    }
    if (ec) {
        err = {nativePath(dir), QString::fromStdString(ec.message())};
        return false;
    }
    sortInSteps(out, pacer);
    return true;
}

} // namespace

bool isProjectFileName(QStringView name)
{
    static const std::array<QStringView, 6> kExtensions = {
        u"xojo_code", u"xojo_window", u"xojo_menu", u"xojo_project", u"xojo_toolbar", u"xojo_report",
    };
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QStringView ext = name.mid(dot + 1);
    if (ext.size() < 9 || ext.size() > 12)
        return false;
    const bool ascii = std::all_of(ext.begin(), ext.end(), [](QChar c) { return c.unicode() < 0x80; });
    const QString lower = ascii ? QString() : ext.toString().toLower();
    QChar folded[12];
    if (ascii) {
        for (qsizetype i = 0; i < ext.size(); ++i)
            folded[i] = ext[i].toLower();
    }
    const QStringView key = ascii ? QStringView(folded, ext.size()) : QStringView(lower);
    return std::find(kExtensions.begin(), kExtensions.end(), key) != kExtensions.end();
}

QString nativePath(const fs::path &path)
{
#if defined(Q_OS_WIN)
    return QDir::toNativeSeparators(QString::fromStdWString(path.native()));
#else
    return QString::fromUtf8(path.native().data(), static_cast<qsizetype>(path.native().size()));
#endif
}

fs::path pathFromDisplay(const QString &path)
{
#if defined(Q_OS_WIN)
    return fs::path(QDir::toNativeSeparators(path).toStdWString());
#else
    const QByteArray bytes = path.toUtf8();
    return fs::path(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
#endif
}

ScanResult findProjectFiles(const fs::path &root, Pacer *pacer, const WalkFilter &leaveOut)
{
    ScanResult result;
    std::error_code ec;
    if (!fs::is_directory(root, ec))
        return result;

    std::vector<Frame> stack;
    auto enter = [&](const fs::path &dir, NativeString canonical, QString relative) {
        Frame frame;
        frame.canonical = std::move(canonical);
        frame.relative = std::move(relative);
        ListError err;
        if (!listFolder(dir, frame.entries, err, pacer)) {
            result.status = ScanResult::Status::FolderError;
            result.failedFolder = err.folder;
            result.reason = err.reason;
            return false;
        }
        stack.push_back(std::move(frame));
        return true;
    };

    fs::path rootCanonical = fs::canonical(root, ec);
    if (ec)
        rootCanonical = fs::absolute(root, ec);
    if (!enter(root, rootCanonical.native(), QString()))
        return result;

    while (!stack.empty()) {
        Frame &frame = stack.back();
        if (frame.next == frame.entries.size()) {
            stack.pop_back();
            continue;
        }
        // Each entry's strings move on or are freed as the walk passes it, so
        // leaving a folder of many entries frees nothing in one go.
        Entry &entry = frame.entries[frame.next++];
        if (pacer && !pacer->tick()) {
            result.status = ScanResult::Status::Cancelled;
            return result;
        }
        if (!entry.folder) {
            QString relative = frame.relative + entry.name;
            if (leaveOut && leaveOut(relative, false))
                continue;
            result.files.push_back({std::move(entry.path), std::move(entry.name), std::move(relative)});
            NativeString().swap(entry.fileName);
            continue;
        }
        if (leaveOut && leaveOut(QString(frame.relative + entry.name), true))
            continue;
        NativeString canonical;
        if (entry.link) {
            canonical = fs::canonical(entry.path, ec).native();
            if (ec)
                continue; // the link stopped leading anywhere
            const bool ancestor = std::any_of(stack.begin(), stack.end(),
                                              [&](const Frame &f) { return f.canonical == canonical; });
            if (ancestor)
                continue;
        } else {
            canonical = frame.canonical;
            if (canonical.empty() || canonical.back() != fs::path::preferred_separator)
                canonical += fs::path::preferred_separator;
            canonical += entry.fileName;
        }
        const fs::path dir(entry.path);
        QString relative = frame.relative + entry.name + u'/';
        if (!enter(dir, std::move(canonical), std::move(relative)))
            return result;
    }
    return result;
}

} // namespace counting
