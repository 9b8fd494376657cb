#include "engine/LoaderModules.h"

#include "common/Error.h"
#include "engine/ImageEngine.h"

#include <gmodule.h>
#include <vips/vips.h>

#include <QFile>
#include <QString>

#include <mutex>
#include <optional>

namespace strivela {

namespace {

struct Module {
    const char* file;          // in libvips' module folder
    const char* loaderType;    // a type the module registers
};

std::optional<Module> moduleFor(FormatProbe::Kind kind)
{
    switch (kind) {
    case FormatProbe::Kind::Heif: return Module{"vips-heif.so", "VipsForeignLoadHeifSource"};
    case FormatProbe::Kind::Jxl: return Module{"vips-jxl.so", "VipsForeignLoadJxlSource"};
    default: return std::nullopt;
    }
}

Error noLoader(const QString& why)
{
    return Error(ImageEngine::ErrorUnsupported, QStringLiteral("В библиотеке изображений нет модуля для этого формата (%1).").arg(why));
}

QString moduleFolder()
{
    return QStringLiteral(STRIVELA_VIPS_LIBDIR "/vips-modules-%1.%2").arg(vips_version(0)).arg(vips_version(1));
}

} // namespace

void LoaderModules::keepFromStartup()
{
    // libvips looks for its modules under $VIPSHOME/lib; nothing can be found under /dev/null.
    if (!g_getenv("VIPSHOME"))
        g_setenv("VIPSHOME", "/dev/null", FALSE);
}

void LoaderModules::ensureFor(FormatProbe::Kind kind)
{
    const std::optional<Module> module = moduleFor(kind);
    if (!module)
        return;
    static std::mutex loading;
    const std::lock_guard<std::mutex> lock(loading);
    if (g_type_from_name(module->loaderType) != 0)
        return;   // loaded before, by us or by libvips itself
    const QByteArray path = QFile::encodeName(moduleFolder() + QLatin1Char('/') + QLatin1String(module->file));
    GModule* handle = g_module_open(path.constData(), G_MODULE_BIND_LAZY);
    if (!handle)
        throw noLoader(QString::fromUtf8(g_module_error()));
    if (g_type_from_name(module->loaderType) == 0) {
        g_module_close(handle);
        throw noLoader(QString::fromUtf8(module->file));
    }
    // Its types stay registered for good; so must the code behind them.
    g_module_make_resident(handle);
    applyPolicy();
}

void LoaderModules::applyPolicy()
{
    vips_block_untrusted_set(TRUE);
    vips_operation_block_set("VipsForeignLoadJxlSource", FALSE);
}

} // namespace strivela
