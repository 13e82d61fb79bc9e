#include "browserbutton/ButtonRegistration.h"

#include "platform/RegistryStore.h"

namespace button {

namespace {

const std::string kClassesRoot = "HKEY_CLASSES_ROOT\\";
const std::string kVersionedProgId = "IeButton.QVButton.1";
const std::string kProgId = "IeButton.QVButton";
// The main program's own key, which it also writes at its start.
const std::string kProgramKey = "HKEY_CURRENT_USER\\Software\\Quorvane";
const std::string kInstallPathValue = "InstallPath";

std::string ClassKey() {
    return kClassesRoot + "CLSID\\" + kButtonClassId;
}
std::string ExtensionKey() {
    return std::string(kExtensionsKey) + "\\" + kButtonClassId;
}

struct Value {
    std::string key;
    std::string name;
    std::string data;
};

std::string Folder(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::vector<Value> ButtonValues(const std::string& modulePath) {
    const std::string icon = Folder(modulePath) + "/Quorvane64.so,201";
    const std::string progKey = kClassesRoot + kProgId;
    const std::string versionedKey = kClassesRoot + kVersionedProgId;
    return {
        {versionedKey, "", "QVButton Class"},
        {versionedKey + "\\CLSID", "", kButtonClassId},
        {progKey, "", "QVButton Class"},
        {progKey + "\\CLSID", "", kButtonClassId},
        {progKey + "\\CurVer", "", kVersionedProgId},
        {ClassKey(), "", "Quorvane Class"},
        {ClassKey() + "\\ProgID", "", kVersionedProgId},
        {ClassKey() + "\\VersionIndependentProgID", "", kProgId},
        {ClassKey() + "\\InprocServer32", "", modulePath},
        {ClassKey() + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {ClassKey() + "\\TypeLib", "", kButtonLibraryId},
        {ExtensionKey(), "Default Visible", "Yes"},
        {ExtensionKey(), "ButtonText", "Add eBay auction to Quorvane"},
        {ExtensionKey(), "MenuText", "Quorvane"},
        {ExtensionKey(), "MenuStatusBar", "Add eBay auction to Quorvane"},
        {ExtensionKey(), "HotIcon", icon},
        {ExtensionKey(), "Icon", icon},
        {ExtensionKey(), "CLSID", kButtonExtensionType},
        {ExtensionKey(), "ClsidExtension", kButtonClassId},
    };
}

// The keys registration replaces whole and unregistration removes.
std::vector<std::string> OwnKeys() {
    return {kClassesRoot + kVersionedProgId, kClassesRoot + kProgId, ClassKey(), ExtensionKey()};
}

}  // namespace

bool RegisterButton(qv::RegistryStore& store, const std::string& modulePath, std::string* error) {
    // The button is installed beside the main program: where no install path
    // is recorded yet, its folder is the one the button's command looks in.
    const std::string installPath = store.GetString(kProgramKey, kInstallPathValue).value_or("");
    if (installPath.find_first_not_of(' ') == std::string::npos && !Folder(modulePath).empty() &&
        !store.SetString(kProgramKey, kInstallPathValue, Folder(modulePath), error))
        return false;
    // The class and extension keys are replaced whole, so nothing of an
    // older registration lingers.
    store.DeleteKey(ClassKey(), nullptr);
    store.DeleteKey(ExtensionKey(), nullptr);
    if (!store.CreateKey(ClassKey() + "\\Programmable", error))
        return false;
    for (const Value& value : ButtonValues(modulePath)) {
        if (!store.SetString(value.key, value.name, value.data, error))
            return false;
    }
    return true;
}

bool UnregisterButton(qv::RegistryStore& store, std::string* error) {
    for (const std::string& key : OwnKeys()) {
        std::string keyError;
        if (store.KeyExists(key) && !store.DeleteKey(key, &keyError)) {
            if (error)
                *error = keyError;
            return false;
        }
    }
    return true;
}

}  // namespace button
