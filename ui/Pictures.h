#pragma once
// Pictures the windows show, loaded from the program's resources on first
// use and kept from then on.

#include <QPixmap>
#include <QString>

// One picture, loaded from a file or resource path on the first request that
// finds it. A successful load is kept and returned from then on; a failed
// load keeps nothing, so the next request tries again.
class CachedPicture {
public:
    explicit CachedPicture(QString source) : m_source(std::move(source)) {}

    // The cached picture, loading it first if need be; a null pixmap when
    // the source gives no picture.
    QPixmap get();
    bool isCached() const { return !m_picture.isNull(); }

    QString source() const { return m_source; }
    // Points the cache at another source and drops what it holds.
    void setSource(const QString &source);

private:
    QString m_source;
    QPixmap m_picture;
};

// Where the donation picture comes from in the program.
QString defaultDonatePayPalSource();
// The cache behind DonatePayPal(); tests point it elsewhere.
CachedPicture &donatePayPalCache();
// The donation picture shown in the About window, or a null pixmap.
QPixmap DonatePayPal();
