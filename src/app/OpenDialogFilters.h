#pragma once

#include <QStringList>

namespace strivela {

// The open dialog's filters as the user sees them, description then patterns.
struct OpenFilter {
    QString description;
    QString patterns;   // "*.cbr;*.cbz"
};
QList<OpenFilter> openFilters();

// The same filters in the form QFileDialog parses (it reads the blank-separated patterns
// of the last parentheses); shown with QFileDialog::HideNameFilterDetails, only the
// description appears.
QStringList qtNameFilters(const QList<OpenFilter>& filters);

} // namespace strivela
