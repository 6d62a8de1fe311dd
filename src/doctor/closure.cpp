#include "doctor/closure.h"

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <set>

#include "doctor/side_by_side.h"
#include "pe/dll_names.h"

namespace camsub::doctor {
namespace {

std::u16string join(const std::u16string& folder, std::string_view file) {
    std::u16string path = folder;
    if (!path.empty() && path.back() != u'\\' && path.back() != u'/') path += u'\\';
    return path + pe::widenBytes(file);
}

// "OTHER.Name" or "OTHER.#12": the DLL (with ".dll" added, as the loader does) and the function.
std::optional<std::pair<std::string, pe::ImportedFunction>> parseForwarder(std::string_view forwarder) {
    const std::size_t dot = forwarder.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == forwarder.size()) return std::nullopt;
    std::string dll(forwarder.substr(0, dot));
    dll += ".dll";
    const std::string_view function = forwarder.substr(dot + 1);
    if (function.front() != '#') return std::pair{std::move(dll), pe::ImportedFunction{std::string(function), 0}};
    std::uint32_t ordinal = 0;
    for (char digit : function.substr(1)) {
        if (digit < '0' || digit > '9' || ordinal > 0xFFFF) return std::nullopt;
        ordinal = ordinal * 10 + static_cast<std::uint32_t>(digit - '0');
    }
    if (function.size() == 1 || ordinal > 0xFFFF) return std::nullopt;
    return std::pair{std::move(dll), pe::ImportedFunction{{}, static_cast<std::uint16_t>(ordinal)}};
}

class Walk {
public:
    Walk(const LoaderRule& rule, ModuleFiles& files) : rule_(rule), files_(files) {
        for (const std::string& known : rule.knownDlls) knownDlls_.push_back(pe::lowerAscii(known));
    }

    Closure run(std::string_view name, const std::u16string& path, DllPlace place, const pe::PeReadResult& library) {
        closure_.machine = rule_.machine;
        ClosureModule root;
        root.name = name;
        root.place = place;
        root.path = path;
        byName_.emplace(pe::lowerAscii(name), add(std::move(root), &library));
        for (std::size_t next = 0; next < closure_.modules.size(); ++next) expand(next);
        markDelayLoaded();
        return std::move(closure_);
    }

private:
    enum class Lookup { Found, Missing, Endless, Unjudged };
    enum class Naming { Import, Forwarder };

    // `pe` null: nothing was found to read.
    std::size_t add(ClosureModule module, const pe::PeReadResult* pe) {
        if (pe != nullptr) {
            module.defect = pe->defect;
            if (pe->headersRead()) module.machine = pe->image.machine;
            entries_ += pe->image.entries;
        }
        // The loader keeps the activation context of a module's manifest in
        // force while it loads what the module needs, and on down through
        // modules without a manifest of their own.
        const bool own = pe != nullptr && pe->image.manifest.state != pe::ManifestState::None;
        const std::size_t index = closure_.modules.size();
        context_.push_back(own ? index : module.importers.empty() ? kNoManifest : context_[module.importers.front()]);
        closure_.modules.push_back(std::move(module));
        images_.push_back(pe);
        loadedWith_.emplace_back();
        return index;
    }

    // The loader loads `module` when it loads `by`, for a static import of
    // `by`'s (and the forwarders that import goes through); for a delay
    // import, only once `by` first uses it.
    void loads(std::size_t by, std::size_t module, bool delayLoaded) {
        std::vector<std::size_t>& loaded = loadedWith_[by];
        if (!delayLoaded && std::find(loaded.begin(), loaded.end(), module) == loaded.end()) loaded.push_back(module);
    }

    // Once every path is known: a module is delay-loaded when no chain of
    // static loads leads to it from the library.
    void markDelayLoaded() {
        std::vector<bool> atOnce(closure_.modules.size(), false);
        std::vector<std::size_t> pending{0};
        atOnce[0] = true;
        while (!pending.empty()) {
            const std::size_t next = pending.back();
            pending.pop_back();
            for (const std::size_t module : loadedWith_[next]) {
                if (!atOnce[module]) {
                    atOnce[module] = true;
                    pending.push_back(module);
                }
            }
        }
        for (std::size_t index = 0; index < closure_.modules.size(); ++index) {
            closure_.modules[index].delayLoaded = !atOnce[index];
        }
    }

    // The first file the rule finds: KnownDLLs only ever from the system
    // folder. The assemblies the manifest in force names come first: the
    // loader redirects a DLL they hold there before it searches any folder.
    const pe::PeReadResult* locate(ClosureModule& module, const std::string& lower, std::size_t importer) {
        if (pe::isApiSetName(lower)) {
            module.place = files_.apiSet(module.name);
            return nullptr;
        }
        static const pe::EmbeddedManifest kNone;
        const std::size_t owner = context_[importer];
        const pe::EmbeddedManifest& manifest = owner == kNoManifest ? kNone : images_[owner]->image.manifest;
        module.manifestOwner = owner == kNoManifest ? importer : owner;
        for (const pe::AssemblyIdentity& assembly : manifest.dependencies) {
            if (!assemblyMayHold(assembly, lower)) continue;
            if (const pe::PeReadResult* found = fromStore(module, assembly)) {
                module.storeReason = StoreReason::Manifest;
                module.assembly = assembly;
                return found;
            }
        }
        const bool known = std::find(knownDlls_.begin(), knownDlls_.end(), lower) != knownDlls_.end();
        const std::pair<const std::u16string*, DllPlace> searched[] = {
            {known ? nullptr : &rule_.folder, DllPlace::Folder},
            {&rule_.systemFolder, known ? DllPlace::KnownDll : DllPlace::SystemFolder}};
        for (const auto& [folder, place] : searched) {
            if (folder == nullptr || folder->empty()) continue;
            const std::u16string path = join(*folder, module.name);
            if (const pe::PeReadResult* found = readFound(module, path, place)) return found;
        }
        // Found nowhere: never missing where an assembly not found may hold it.
        for (const pe::AssemblyIdentity& assembly : manifest.dependencies) {
            if (assemblyMayHold(assembly, lower)) {
                unverified(module, StoreReason::Manifest);
                module.assembly = assembly;
                return nullptr;
            }
        }
        // The C run-times that only the store holds are looked for there by
        // name, the newest version standing for the one a manifest not read
        // may name; without a manifest that names them the loader takes them
        // from there only when the activation context in force does.
        const StoreReason reason = manifest.state == pe::ManifestState::Unreadable ? StoreReason::UnreadableManifest
                                                                                   : StoreReason::RuntimeName;
        if (const std::optional<pe::AssemblyIdentity> runtime = runtimeAssemblyOf(lower)) {
            if (const pe::PeReadResult* found = fromStore(module, *runtime)) {
                module.storeReason = reason;
                return found;
            }
            unverified(module, reason);
        } else if (reason == StoreReason::UnreadableManifest) {
            unverified(module, reason);
        }
        return nullptr;
    }

    const pe::PeReadResult* fromStore(ClosureModule& module, const pe::AssemblyIdentity& assembly) {
        const std::u16string stored = files_.sideBySide(assembly, module.name, rule_.machine);
        return stored.empty() ? nullptr : readFound(module, stored, DllPlace::SideBySide);
    }

    static void unverified(ClosureModule& module, StoreReason reason) {
        module.place = DllPlace::SideBySideUnverified;
        module.storeReason = reason;
    }

    // The image at `path` when there is a file.
    const pe::PeReadResult* readFound(ClosureModule& module, const std::u16string& path, DllPlace place) {
        pe::PeReadResult read = files_.read(path);
        if (read.defect == pe::PeDefect::Missing) return nullptr;
        module.place = place;
        module.path = path;
        return &owned_.emplace_back(std::move(read));
    }

    // The module `dll` as `importer` needs it: found once, then only linked
    // again. A module is shown by its name as a file imports it: a name a
    // forwarder gave ("NTDLL.RtlAllocateHeap" makes NTDLL.dll) gives way to the
    // first import's spelling, in its path too.
    std::optional<std::size_t> resolve(std::string_view dll, std::size_t importer, Naming naming) {
        const std::string lower = pe::lowerAscii(dll);
        std::optional<std::size_t> index;
        if (const auto known = byName_.find(lower); known != byName_.end()) {
            index = known->second;
            ClosureModule& module = closure_.modules[*index];
            if (std::find(module.importers.begin(), module.importers.end(), importer) == module.importers.end())
                module.importers.push_back(importer);
            if (naming == Naming::Import && namedByForwarder_.erase(*index) != 0) respell(module, dll);
        } else {
            if (closure_.modules.size() == kMaxClosureModules || entries_ >= kMaxClosureEntries) {
                closure_.cut = true;
                return std::nullopt;
            }
            ClosureModule module;
            module.name = dll;
            module.depth = closure_.modules[importer].depth + 1;
            module.importers.push_back(importer);
            const pe::PeReadResult* pe = locate(module, lower, importer);
            index = add(std::move(module), pe);
            byName_.emplace(lower, *index);
            if (naming == Naming::Forwarder) namedByForwarder_.insert(*index);
        }
        std::vector<std::size_t>& children = closure_.modules[importer].children;
        if (std::find(children.begin(), children.end(), *index) == children.end()) children.push_back(*index);
        return index;
    }

    static void respell(ClosureModule& module, std::string_view name) {
        const std::u16string before = pe::widenBytes(module.name);
        if (module.path.size() >= before.size() && module.path.ends_with(before)) {
            module.path.replace(module.path.size() - before.size(), before.size(), pe::widenBytes(name));
        }
        module.name = name;
    }

    // Whether `function`, as `importer` imports it (`delayLoaded`: by a delay
    // import), is exported by module `index`, following forwarders from
    // there; `where`/`what` end where the lookup ended.
    Lookup lookup(std::size_t importer, bool delayLoaded, std::size_t index, pe::ImportedFunction function,
                  std::size_t hops, std::size_t& where, pe::ImportedFunction& what) {
        where = index;
        what = function;
        const ClosureModule& module = closure_.modules[index];
        const pe::PeReadResult* pe = images_[index];
        // A module that is missing, of the other architecture, an API set, or
        // without a readable export table is a finding of its own. Which
        // version of a side-by-side assembly the loader takes is not known:
        // a publisher's policy may send it on to another.
        if (pe == nullptr || !pe->complete() || module.machine != rule_.machine ||
            module.place == DllPlace::SideBySide) {
            return Lookup::Unjudged;
        }
        const pe::ExportedFunction* exported = function.byOrdinal() ? pe->image.exports.byOrdinal(function.ordinal)
                                                                    : pe->image.exports.byName(function.name);
        if (exported == nullptr) return Lookup::Missing;
        if (exported->forwarder.empty()) return Lookup::Found;
        if (hops == kMaxForwarderHops) return Lookup::Endless;
        const auto target = parseForwarder(exported->forwarder);
        if (!target) return Lookup::Missing;
        const std::optional<std::size_t> next = resolve(target->first, index, Naming::Forwarder);
        if (!next) return Lookup::Unjudged;
        loads(importer, *next, delayLoaded);
        return lookup(importer, delayLoaded, *next, target->second, hops + 1, where, what);
    }

    void checkFunctions(std::size_t importer, std::size_t provider, const pe::ImportedDll& dll, bool delayLoaded) {
        for (const pe::ImportedFunction& function : dll.functions) {
            MissingFunction missing{importer, provider, function, delayLoaded, provider, {}, false};
            const Lookup result =
                lookup(importer, delayLoaded, provider, function, 0, missing.lacking, missing.lackingFunction);
            if (result != Lookup::Missing && result != Lookup::Endless) continue;
            missing.forwarderLoop = result == Lookup::Endless;
            closure_.missingFunctions.push_back(std::move(missing));
        }
    }

    void expand(std::size_t index) {
        const pe::PeReadResult* pe = images_[index];
        const ClosureModule& module = closure_.modules[index];
        if (pe == nullptr || !pe->headersRead() || module.machine != rule_.machine) return;
        if (module.depth == kMaxClosureDepth) {
            if (!pe->image.imports.empty() || !pe->image.delayImports.empty()) closure_.cut = true;
            return;
        }
        for (const bool delayLoaded : {false, true}) {
            const std::vector<pe::ImportedDll>& dlls = delayLoaded ? pe->image.delayImports : pe->image.imports;
            for (const pe::ImportedDll& dll : dlls) {
                const std::optional<std::size_t> provider = resolve(dll.name, index, Naming::Import);
                if (!provider) continue;
                loads(index, *provider, delayLoaded);
                checkFunctions(index, *provider, dll, delayLoaded);
            }
        }
    }

    const LoaderRule& rule_;
    ModuleFiles& files_;
    std::vector<std::string> knownDlls_;
    Closure closure_;
    std::map<std::string, std::size_t> byName_;
    std::set<std::size_t> namedByForwarder_;  // modules no import has named yet
    // The image of each module, null where none was read; a deque keeps them in place.
    std::vector<const pe::PeReadResult*> images_;
    // For each module, the module whose manifest is in force for its imports.
    static constexpr std::size_t kNoManifest = static_cast<std::size_t>(-1);
    std::vector<std::size_t> context_;
    // For each module, what the loader loads at once with it.
    std::vector<std::vector<std::size_t>> loadedWith_;
    std::uint64_t entries_ = 0;  // of the images read
    std::deque<pe::PeReadResult> owned_;
};

}  // namespace

Closure walkClosure(std::string_view name, const std::u16string& path, DllPlace place, const pe::PeReadResult& library,
                    const LoaderRule& rule, ModuleFiles& files) {
    return Walk(rule, files).run(name, path, place, library);
}

}  // namespace camsub::doctor
