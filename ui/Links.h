#pragma once
// The addresses Tallywick shows or opens: the maker's web site, the donation
// page and the support e-mail. They all live here, under a reserved example
// domain.

#include <QString>
#include <QUrl>

namespace Links {

// The maker's web site as a bare domain name, as the windows show it.
inline QString makerDomain() { return QStringLiteral("tallywick.example.com"); }
// The maker's web site itself, with no path.
inline QUrl makerUrl() { return QUrl(QStringLiteral("https://tallywick.example.com")); }
// The maker's donation page.
inline QUrl donationUrl() { return QUrl(QStringLiteral("https://donate.example.org/tallywick")); }
// Where users write for support.
inline QString supportEmail() { return QStringLiteral("support@tallywick.example.com"); }

} // namespace Links
