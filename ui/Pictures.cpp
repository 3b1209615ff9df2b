#include "ui/Pictures.h"

// The resources are compiled into the GUI library; referencing their
// initialiser keeps the linker from dropping them. Qt's macro must be used
// outside any namespace.
static void initTallywickResources()
{
    Q_INIT_RESOURCE(tallywick);
}

QPixmap CachedPicture::get()
{
    if (m_picture.isNull()) {
        QPixmap loaded(m_source);
        if (!loaded.isNull())
            m_picture = loaded;
    }
    return m_picture;
}

void CachedPicture::setSource(const QString &source)
{
    m_source = source;
    m_picture = QPixmap();
}

QString defaultDonatePayPalSource()
{
    return QStringLiteral(":/DonatePayPal.png");
}

CachedPicture &donatePayPalCache()
{
    static CachedPicture cache = [] {
        initTallywickResources();
        return CachedPicture(defaultDonatePayPalSource());
    }();
    return cache;
}

QPixmap DonatePayPal()
{
    return donatePayPalCache().get();
}
