/*
 * Builds a D3DX effect from an XML definition naming the source file, an optional effect pool and
 * preprocessor macros. The effect is made from the source text, or from a compiled copy that
 * compile reads from or writes to a cache folder. After creation the techniques and top-level
 * parameters are indexed by name, with optional user names from the definition, and the definition
 * is stored so reload can rebuild the effect the same way. A text scan of the source and its
 * includes records whether the effect may blend with the target's alpha.
 */
#include "graphics/effects/Effect.h"

#include "devices/d3d/D3DInterface.h"
#include "foundation/files/File.h"
#include "foundation/files/GOBManager.h"
#include "foundation/helpers/Release.h"
#include "foundation/logging/Logger.h"
#include "foundation/text/StringConversion.h"
#include "foundation/text/Utf16.h"
#include "graphics/effects/EffectInclude.h"
#include "graphics/effects/EffectManager.h"
#include "graphics/effects/EffectPool.h"

#include <cstdio>
#include <cctype>
#include <cstring>
#include <string_view>

namespace Ulvo {

// Only definitions with PRE_COMPILE set go through compile and its cache; with this false every
// effect is made from its text.
bool useCompiledEffects = true;
// Checked in compile only after a fresh compile; reading the cache does not depend on it.
bool writeCompiledEffects = true;
// An installed program points it at the user's cache folder (app/StartFolders.h).
std::wstring compiledEffectFolder = L"FXCache";

namespace {

// A compiled effect comes to kilobytes; the translated-shader cache has the same bound.
constexpr std::size_t kLargestCompiledCopy = 64u << 20;

FileLogger& effectLog()
{
    return moduleLogger(LogModule::Effect);
}

std::wstring widen(LPCSTR text)
{
    // A null name from a description becomes an empty string.
    return text ? toWString(text) : std::wstring();
}

std::wstring bufferText(ID3DXBuffer* buffer)
{
    if (!buffer || !buffer->GetBufferPointer() || buffer->GetBufferSize() == 0)
        return std::wstring();
    const char* text = static_cast<const char*>(buffer->GetBufferPointer());
    // strnlen keeps the copy inside the buffer when it holds no terminating zero.
    return toWString(std::string(text, strnlen(text, buffer->GetBufferSize())));
}

void showError(const std::wstring& text)
{
    // The platform's message box never blocks without a display; the log has the text too.
    MessageBoxW(nullptr, text.c_str(), L"Fehler!", MB_ICONERROR);
}

// The effect source as ANSI text: UTF-16LE after a byte-order mark, multibyte otherwise.
std::string sourceText(const unsigned char* bytes, uint32_t size)
{
    // FF FE is the UTF-16LE byte-order mark; those two bytes are skipped before decoding, and the
    // result is narrowed.
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        std::wstring wide;
        decodeUtf16LE(bytes + 2, size - 2, wide);
        return toString(wide);
    }
    return std::string(reinterpret_cast<const char*>(bytes), size);
}

} // namespace

// Scans effect text for blend states that may read the target's alpha: the names destalpha or
// srcalphasat anywhere, or a SrcBlend, DestBlend, SrcBlendAlpha or DestBlendAlpha assignment,
// optionally indexed, whose value starts with a digit or '(', since such a value gives no name to
// check. Example: "DestBlend = 5;" gives true, "DestBlend = InvSrcAlpha;" gives false.
bool blendsWithTargetAlpha(const char* text, size_t size)
{
    // Lower case, without the zero bytes of UTF-16 text.
    std::string t;
    t.reserve(size);
    for (size_t i = 0; i < size; ++i)
        if (text[i])
            t.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(text[i]))));
    if (t.find("destalpha") != std::string::npos || t.find("srcalphasat") != std::string::npos)
        return true;
    const auto skipSpace = [&t](size_t i) {
        while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i])))
            ++i;
        return i;
    };
    for (const std::string_view name : {std::string_view("srcblend"), std::string_view("destblend")}) {
        // Searching again from at + 1 finds every occurrence; an unclosed bracket ends the search
        // for that name.
        for (size_t at = t.find(name); at != std::string::npos; at = t.find(name, at + 1)) {
            size_t i = at + name.size();
            // Skipping the alpha suffix lets the same two names cover SrcBlendAlpha and
            // DestBlendAlpha.
            if (t.compare(i, 5, "alpha") == 0)
                i += 5;
            i = skipSpace(i);
            if (i < t.size() && t[i] == '[') {
                i = t.find(']', i);
                if (i == std::string::npos)
                    break;
                i = skipSpace(i + 1);
            }
            if (i >= t.size() || t[i] != '=')
                continue;
            i = skipSpace(i + 1);
            if (i < t.size() && (std::isdigit(static_cast<unsigned char>(t[i])) || t[i] == '('))
                return true;
        }
    }
    return false;
}

Effect::Effect(const bool& shaderDebugging) : m_shaderDebugging(shaderDebugging) {}

Effect::~Effect()
{
    releaseEffect();
}

void Effect::releaseEffect()
{
    // The index maps hold raw pointers into the owning vectors, so both are cleared together; the
    // macros and the stored definition stay for a reload.
    releaseAndNull(m_effect);
    m_parameterIndex.clear();
    m_parameters.clear();
    m_techniqueIndex.clear();
    m_techniques.clear();
    m_loaded = false;
    m_mayBlendWithTargetAlpha = false;
}

bool Effect::createFromNode(XMLNode* node)
{
    FileLogger& log = effectLog();
    log.log(10, LOG_TYPE_INFO, L"Ulvo::Effect::createFromNode\n");
    LogIndent<FileLogger> indent(log);
    // Released first, so any failure below leaves the effect unloaded.
    releaseEffect();
    if (!node)
        return false;
    // The node may be our own stored definition (reload hands a copy, but be safe).
    XMLNode definition(*node);

    std::wstring name;
    if (definition.readString(L"NAME", name))
        rename(name);
    definition.readBool(L"PRE_COMPILE", m_preCompile);
    ID3DXEffectPool* pool = nullptr;
    std::wstring poolName;
    // An unknown pool name is no error; the effect is then made without a pool.
    if (definition.readString(L"EFFECT_POOL", poolName)) {
        if (EffectPool* found = EffectManager::getInstance()->getEffectPool(poolName))
            pool = found->getPool();
    }
    // Without a MACROS node the macros from before stay, including any added with addMacros.
    if (XMLNode* macros = definition.getNode(L"MACROS"))
        m_macros = readMacros(macros);

    XMLNode* fileNode = definition.getNode(L"FILE");
    if (!fileNode)
        return false;
    File file(fileNode);
    if (!file.isOpen()) {
        log.log(100, LOG_TYPE_ERROR, L"Ulvo::Effect::createFromNode File not loaded\n");
        return false;
    }
    unsigned char* bytes = nullptr;
    uint32_t size = 0;
    if (!file.getFILE_DATA(bytes, size) || !bytes) {
        log.log(100, LOG_TYPE_ERROR, L"Ulvo::Effect::createFromNode cant get FileData\n");
        return false;
    }
    // Owns the file bytes from here, so every return below frees them with delete[].
    std::unique_ptr<unsigned char[]> fileBytes(bytes);

    EffectInclude include;
    include.setDirectory(File::getPath(file.getFileName()));
    // Emitted before anything is compiled, also when creation then fails.
    creating(*this);

    const DWORD flags =
        m_shaderDebugging ? (D3DXSHADER_ENABLE_BACKWARDS_COMPATIBILITY | D3DXSHADER_DEBUG | D3DXSHADER_SKIPOPTIMIZATION)
                          : D3DXSHADER_ENABLE_BACKWARDS_COMPATIBILITY;
    // Sets m_compiledFileName, which compile reads and writes; it depends on the name and macros
    // read just above.
    getCompiledFileName(file.getFileName());
    // compile sets it to true only when the buffer came from the cache.
    m_readCompiledCopy = false;
    // Without a compiled copy to read or keep, the effect is made from its text: compiling first
    // and making it from the compiled copy would parse the text twice.
    ID3DXBuffer* compiled = nullptr;
    std::string text;
    if (useCompiledEffects && m_preCompile) {
        HRESULT failure = E_FAIL;
        compiled = compile(file.getFileName(), fileBytes.get(), size, flags, &include, failure);
        // compile has already shown and logged any compiler output; here only the HRESULT is
        // logged.
        if (!compiled) {
            log.log(100, LOG_TYPE_ERROR, L"Ulvo::Effect::createFromNode D3DXCreateEffect() failed NAME: ", getName(),
                    L" HRESULT: ", std::to_wstring(static_cast<long>(failure)), L"\n");
            return false;
        }
    } else {
        text = sourceText(fileBytes.get(), size);
    }

    IDirect3DDevice9* device = D3DInterface::getInstance()->getDevice();
    ID3DXBuffer* errors = nullptr;
    // D3DXCreateEffect takes source text or compiled effect data through the same parameters, with
    // the same macros, include handler and flags in both branches.
    HRESULT hr = compiled ? D3DXCreateEffect(device, compiled->GetBufferPointer(), compiled->GetBufferSize(),
                                             m_macros.getD3DXMacros(), &include, flags, pool, &m_effect, &errors)
                          : D3DXCreateEffect(device, text.c_str(), static_cast<UINT>(text.size()),
                                             m_macros.getD3DXMacros(), &include, flags, pool, &m_effect, &errors);
    releaseAndNull(compiled);
    const std::wstring errorText = bufferText(errors);
    releaseAndNull(errors);
    // m_effect is nulled so a failed creation leaves no pointer behind; output is shown in a box
    // only when the compiler gave some.
    if (FAILED(hr) || !m_effect) {
        m_effect = nullptr;
        if (!errorText.empty()) {
            showError(file.getFileName() + L"\nD3DXCreateEffect() schlug fehl\n" + errorText);
            log.log(100, LOG_TYPE_ERROR, errorText, L"\n");
        }
        log.log(100, LOG_TYPE_ERROR, L"Ulvo::Effect::createFromNode D3DXCreateEffect() failed NAME: ", getName(),
                L" HRESULT: ", std::to_wstring(static_cast<long>(hr)), L"\n");
        return false;
    }
    // A success with output, such as warnings, is only logged.
    if (!errorText.empty())
        log.log(50, LOG_TYPE_WARNING, L"Ulvo::Effect::createFromNode", file.getFileName(), L"\n",
                L"D3DXCreateEffect() erzeugte folgende Ausgabe:\n", errorText, L"\n");

    // A copy read from the cache counts as blending with target alpha without a scan; otherwise
    // any opened include or the source bytes may set it.
    m_mayBlendWithTargetAlpha = m_readCompiledCopy || include.openedBlendsWithTargetAlpha() ||
                                blendsWithTargetAlpha(reinterpret_cast<const char*>(fileBytes.get()), size);
    m_loaded = true;
    log.log(10, LOG_TYPE_INFO, L"Ulvo::Effect::createFromNode ", getName(), L" is OK\n");
    // Subscribes to device loss and reset once; later reloads find it already following.
    if (!isFollowingDevice())
        followDevice();
    // Stored only after a success, so reload rebuilds from the last definition that worked.
    m_definition = definition;
    indexEffect(&definition);
    return m_loaded;
}

ID3DXBuffer* Effect::compile(const std::wstring& fileName, const unsigned char* bytes, uint32_t size, DWORD flags,
                             ID3DXInclude* include, HRESULT& failure)
{
    FileLogger& log = effectLog();
    GOBOrder* order = GOBManager::getInstance()->getGOBOrder(L"DEFAULT");
    if (File::FileExists(m_compiledFileName, order)) {
        File cached(m_compiledFileName);
        const bool opened = cached.loadFile(m_compiledFileName, order);
        // A copy far larger than any effect compiles to is not ours to read whole: made anew.
        if (opened && cached.storedSize() > kLargestCompiledCopy) {
            log.log(50, LOG_TYPE_WARNING, L"Ulvo::Effect::compile ", m_compiledFileName, L" holds ",
                    std::to_wstring(cached.storedSize()), L" bytes, more than ", std::to_wstring(kLargestCompiledCopy),
                    L": not read, compiled anew\n");
        } else {
            unsigned char* cachedBytes = nullptr;
            uint32_t cachedSize = 0;
            ID3DXBuffer* buffer = nullptr;
            // If the cached copy cannot be read or the buffer cannot be made, nullptr is returned
            // without compiling anew; failure then holds the buffer's result or the caller's
            // value.
            if (opened && cached.getFILE_DATA(cachedBytes, cachedSize) &&
                SUCCEEDED(failure = D3DXCreateBuffer(cachedSize, &buffer))) {
                std::memcpy(buffer->GetBufferPointer(), cachedBytes, cachedSize);
            }
            delete[] cachedBytes;
            // Marks a cache hit, which createFromNode uses for the target-alpha answer.
            m_readCompiledCopy = buffer != nullptr;
            return buffer;
        }
    }

    const std::string source = sourceText(bytes, size);
    ID3DXEffectCompiler* compiler = nullptr;
    ID3DXBuffer* errors = nullptr;
    // The compiler sees the same text, macros and include handler that createFromNode passes for a
    // build from text.
    failure = D3DXCreateEffectCompiler(source.c_str(), static_cast<UINT>(source.size()), m_macros.getD3DXMacros(),
                                       include, flags, &compiler, &errors);
    if (FAILED(failure) || !compiler) {
        const std::wstring text = bufferText(errors);
        releaseAndNull(errors);
        if (!text.empty()) {
            showError(fileName + L"\nD3DXCreateEffectCompiler() schlug fehl\n" + text);
            log.log(100, LOG_TYPE_ERROR, L"Ulvo::Effect::createFromNode D3DXCreateEffectCompiler() failed", getName(),
                    L"\n");
            log.log(100, LOG_TYPE_ERROR, text, L"\n");
        }
        if (compiler)
            compiler->Release();
        return nullptr;
    }
    releaseAndNull(errors);
    ID3DXBuffer* compiled = nullptr;
    failure = compiler->CompileEffect(flags, &compiled, &errors);
    // The compiler is released right after compiling; the buffer it made stays with this function.
    compiler->Release();
    if (FAILED(failure) || !compiled) {
        const std::wstring text = bufferText(errors);
        releaseAndNull(errors);
        releaseAndNull(compiled);
        if (!text.empty()) {
            showError(fileName + L"\nCompileEffect() schlug fehl\n" + text);
            log.log(100, LOG_TYPE_ERROR, L"Ulvo::Effect::createFromNode CompileEffect() failed", getName(), L"\n");
            log.log(100, LOG_TYPE_ERROR, text, L"\n");
        }
        return nullptr;
    }
    releaseAndNull(errors);
    // A failed directory creation, for example because the folder exists, is ignored; the write
    // reports its own result.
    if (writeCompiledEffects) {
        CreateDirectoryW(compiledEffectFolder.c_str(), nullptr);
        // Through the checked path: a link in the cache never leads the write elsewhere.
        File::writeReplacing(m_compiledFileName, [compiled](const std::wstring& temporary) {
            FILE* out = _wfopen(temporary.c_str(), L"wb");
            if (!out)
                return false;
            // Counts as written only when every byte went out and the close succeeded.
            bool written = std::fwrite(compiled->GetBufferPointer(), 1, compiled->GetBufferSize(), out) ==
                           compiled->GetBufferSize();
            written = std::fclose(out) == 0 && written;
            return written;
        });
    }
    // Ownership of compiled passes to the caller, which releases it after creating the effect.
    return compiled;
}

void Effect::indexEffect(XMLNode* node)
{
    // Enumerates until D3DX returns a null handle; with a repeated name the map keeps the later
    // entry, while both stay in the vector.
    for (UINT index = 0;; ++index) {
        D3DXHANDLE handle = m_effect->GetTechnique(index);
        if (!handle)
            break;
        auto info = std::make_unique<EffectTechniqueInfo>();
        info->handle = handle;
        m_effect->GetTechniqueDesc(handle, &info->description);
        info->name = widen(info->description.Name);
        m_techniqueIndex[info->name] = info.get();
        m_techniques.push_back(std::move(info));
    }
    for (UINT index = 0;; ++index) {
        // A null parent enumerates only top-level parameters, so members of structures are not
        // indexed.
        D3DXHANDLE handle = m_effect->GetParameter(nullptr, index);
        if (!handle)
            break;
        auto info = std::make_unique<EffectParameterInfo>();
        info->handle = handle;
        m_effect->GetParameterDesc(handle, &info->description);
        info->name = widen(info->description.Name);
        m_parameterIndex[info->name] = info.get();
        m_parameters.push_back(std::move(info));
    }
    std::wstring name;
    std::wstring userName;
    // HANDLE_USERNAME renames a parameter and TECHNIQUE_USERNAME a technique; entries lacking NAME
    // or USER_NAME are skipped.
    for (const XMLNode* child : node->getNodes()) {
        if (child->getName() != L"HANDLE_USERNAME" && child->getName() != L"TECHNIQUE_USERNAME")
            continue;
        if (!child->readString(L"NAME", name) || !child->readString(L"USER_NAME", userName))
            continue;
        if (child->getName() == L"HANDLE_USERNAME")
            renameHandle(name, userName);
        else
            renameTechnique(name, userName);
    }
}

bool Effect::reload()
{
    // Only a loaded effect reloads; a failed reload leaves it unloaded, so later reloads return
    // false until createFromNode succeeds.
    if (!m_loaded)
        return false;
    releaseAndNull(m_effect);
    // A copy, because createFromNode overwrites m_definition on success.
    XMLNode definition(m_definition);
    if (createFromNode(&definition))
        reloaded(*this);
    return m_loaded;
}

D3DXHANDLE Effect::getHandle(const std::wstring& name) const
{
    // After renames the keys are the user names, so a renamed parameter is no longer found under
    // its original name.
    auto found = m_parameterIndex.find(name);
    return found == m_parameterIndex.end() ? nullptr : found->second->handle;
}

D3DXHANDLE Effect::getHandle(const wchar_t* name) const
{
    if (!name)
        return nullptr;
    // The transparent comparator finds the entry without building a wstring.
    auto found = m_parameterIndex.find(name);
    return found == m_parameterIndex.end() ? nullptr : found->second->handle;
}

D3DXHANDLE Effect::getTechnique(const unsigned int& index) const
{
    // By enumeration order, so renaming a technique leaves its index unchanged.
    return index < m_techniques.size() ? m_techniques[index]->handle : nullptr;
}

namespace {

template <class Info>
bool renameIn(std::map<std::wstring, Info*, std::less<>>& index, const std::wstring& name, const std::wstring& userName)
{
    auto found = index.find(name);
    if (found == index.end())
        return false;
    Info* info = found->second;
    // If userName is already taken, emplace keeps the old entry, and the renamed info stays
    // reachable only through the vector, though its name changed.
    index.erase(found);
    info->name = userName;
    index.emplace(userName, info); // an existing entry under userName stays
    return true;
}

} // namespace

bool Effect::renameHandle(const std::wstring& name, const std::wstring& userName)
{
    return renameIn(m_parameterIndex, name, userName);
}

bool Effect::renameTechnique(const std::wstring& name, const std::wstring& userName)
{
    return renameIn(m_techniqueIndex, name, userName);
}

std::wstring Effect::getCompiledFileName(const std::wstring& sourceFileName)
{
    // Example: folder FXCache, effect name Water and macro text M give FXCache\Water_<source file
    // name>_(M).fxo; an empty folder puts the copy in the working directory.
    std::wstring fileName = compiledEffectFolder;
    if (!fileName.empty())
        fileName += L"\\";
    fileName += getName();
    fileName += L"_";
    fileName += File::getFileNameFromPath(sourceFileName, true);
    const std::wstring macroText = m_macros.getText(L'_', L'_');
    if (!macroText.empty())
        fileName += L"_(" + macroText + L")";
    fileName += L".fxo";
    m_compiledFileName = fileName;
    return fileName;
}

void Effect::deleteCompiledFile()
{
    // Uses the name from the last getCompiledFileName call; the result of the delete is ignored.
    DeleteFileW(m_compiledFileName.c_str());
}

void Effect::onLostDevice()
{
    // Forwarded so D3DX can release and recreate its device-bound resources; nothing happens
    // before an effect exists.
    if (m_effect)
        m_effect->OnLostDevice();
}

void Effect::onResetDevice()
{
    if (m_effect)
        m_effect->OnResetDevice();
}

EffectMacroList Effect::readMacros(XMLNode* macrosNode)
{
    EffectMacroList list;
    if (!macrosNode)
        return list;
    std::wstring name;
    std::wstring definition;
    for (const XMLNode* macro : macrosNode->getNodes()) {
        // Only MACRO children holding both NAME and DEFINITION count; others are skipped.
        if (macro->getName() != L"MACRO" || !macro->readString(L"NAME", name) ||
            !macro->readString(L"DEFINITION", definition))
            continue;
        std::string narrowName = toString(name);
        std::string narrowDefinition = toString(definition);
        // Name and definition are each cut to 1023 bytes after narrowing.
        if (narrowName.size() > 1023)
            narrowName.resize(1023);
        if (narrowDefinition.size() > 1023)
            narrowDefinition.resize(1023);
        list.getMacros().push_back(EffectMacro{narrowName, narrowDefinition});
    }
    return list;
}

// The merged macros apply at the next creation, and change the compiled copy's file name, unless
// the definition has a MACROS node, which replaces them.
void Effect::addMacros(const EffectMacroList& list)
{
    std::vector<EffectMacro>& macros = m_macros.getMacros();
    // Example: A=1, B=2 plus A=3 gives B=2, A=3: A=1 at index 0 is erased, B has no later match,
    // and the loop ends.
    macros.insert(macros.end(), list.getMacros().begin(), list.getMacros().end());
    // Each name once, where it last occurs, with its last definition.
    size_t i = 0;
    while (macros.size() >= 2 && i + 1 < macros.size()) {
        bool later = false;
        for (size_t j = i + 1; j < macros.size(); ++j) {
            if (macros[j].name == macros[i].name) {
                later = true;
                break;
            }
        }
        if (later)
            macros.erase(macros.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

} // namespace Ulvo
