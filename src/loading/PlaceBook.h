#pragma once

#include <QString>

#include <optional>

namespace strivela {

// Somewhere else to keep the reading places than the state folder's own file: the library's
// store, which keeps them for every comic, inside the library or not, without a cap.
class PlaceBook {
public:
    struct Place {
        int page = 0;
        int pageCount = 0;
    };
    virtual ~PlaceBook() = default;
    virtual std::optional<Place> place(const QString& key) const = 0;
    virtual bool keep(const QString& key, int page, int pageCount) = 0;
};

} // namespace strivela
