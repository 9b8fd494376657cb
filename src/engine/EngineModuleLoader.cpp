#include "engine/EngineModuleLoader.h"

#include "common/Error.h"
#include "engine/EngineErrors.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>

#include <dlfcn.h>

namespace strivela {

namespace {

using Entry = strivela::EngineModule* (*)();

constexpr const char* kEntryName = "strivela_engine_module";

// Loaded once for the whole process, like the library behind it.
std::atomic<EngineModule*>& loadedModule()
{
    static std::atomic<EngineModule*> loaded{nullptr};
    return loaded;
}

// /proc/self/exe names the executable even when it was started through a link or a relative
// path.
QString executableFolder()
{
    return QFileInfo(QFile::decodeName(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")).toUtf8())).absolutePath();
}

QStringList candidates()
{
    const QString name = QString::fromLatin1(EngineModuleLoader::FileName);
    return {executableFolder() + QLatin1Char('/') + name,
            QStringLiteral(STRIVELA_MODULE_DIR) + QLatin1Char('/') + name};
}

EngineModule* loadModule()
{
    // Linked in already: its entry is among the program's own symbols.
    if (auto entry = reinterpret_cast<Entry>(dlsym(RTLD_DEFAULT, kEntryName)))
        return entry();
    QStringList reasons;
    for (const QString& path : candidates()) {
        if (!QFileInfo::exists(path))
            continue;
        // Its types and the library's stay registered for the rest of the run: never unloaded.
        void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!handle) {
            reasons << QString::fromLocal8Bit(dlerror());
            continue;
        }
        if (auto entry = reinterpret_cast<Entry>(dlsym(handle, kEntryName)))
            return entry();
        reasons << QStringLiteral("%1: нет функции %2").arg(path, QLatin1String(kEntryName));
    }
    if (reasons.isEmpty())
        reasons << QStringLiteral("файл не найден (%1)").arg(candidates().join(QStringLiteral(", ")));
    throw Error(EngineErrors::Decode,
                QStringLiteral("Не удалось загрузить модуль библиотеки изображений: %1").arg(reasons.join(QStringLiteral("; "))));
}

} // namespace

EngineModule& EngineModuleLoader::module()
{
    if (EngineModule* loaded = loadedModule().load(std::memory_order_acquire))
        return *loaded;
    static std::mutex loading;
    const std::lock_guard<std::mutex> lock(loading);
    if (EngineModule* loaded = loadedModule().load(std::memory_order_acquire))
        return *loaded;
    EngineModule* module = loadModule();
    loadedModule().store(module, std::memory_order_release);
    return *module;
}

bool EngineModuleLoader::isLoaded()
{
    return loadedModule().load(std::memory_order_acquire) != nullptr;
}

} // namespace strivela
