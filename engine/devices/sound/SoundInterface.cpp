/*
 * Owns the process-wide XACT3 sound engine through a function-local singleton. init creates and
 * initialises the engine from SoundInitParams and, when asked, prepares 3D positioning; load reads
 * wave banks, sound banks, variables and volume-off records from XML. update, meant to run each
 * frame, updates the sound banks, lets the engine do its work and passes notifications to the
 * banks. Notifications that arrive on a thread other than the recorded main thread are queued
 * under a mutex and delivered by the next update. onActivate, wired to the main loop's activation
 * signal, mutes listed global variables while the program is inactive; shutdown ends the engine
 * and releases everything loaded.
 */
#include "devices/sound/SoundInterface.h"

#include "devices/sound/SoundInitParams.h"
#include "devices/sound/SoundVariable.h"
#include "devices/sound/Soundbank.h"
#include "devices/sound/Wavebank.h"
#include "foundation/helpers/Release.h"
#include "foundation/logging/FailedCall.h"
#include "foundation/logging/Logger.h"
#include "foundation/app/MainLoopSignals.h"
#include "foundation/objects/NamedObject.h"
#include "foundation/xml/XMLNode.h"

#include <objbase.h>
#include <xact3d3.h>

#include <cstring>
#include <sstream>

namespace Ulvo {

namespace {

// Read from any thread that holds a cue or bank; the singleton may already be
// gone when late holders let go at exit.
bool s_engineRunning = false;

FileLogger& soundLog()
{
    return moduleLogger(LogModule::Sound);
}

// Loads every child node of one kind, skipping names that are loaded already.
template <class T> void loadKind(XMLNode* root, const wchar_t* nodeName, const wchar_t* kindWord, std::vector<T*>& list)
{
    // Each call makes a full pass over the root's children and takes only nodes with the given
    // name.
    for (XMLNode* node : root->getNodes()) {
        if (node->getName() != nodeName)
            continue;
        std::wstring name;
        // The duplicate check runs only when readString finds a NAME, so a node without one is
        // always constructed.
        if (node->readString(L"NAME", name) && findNamedObject(list, name)) {
            mainLogger().log(75, LOG_TYPE_WARNING, kindWord, name, L" already exists! SKIP loading\n");
            continue;
        }
        list.push_back(new T(node));
    }
}

} // namespace

SoundInterface* SoundInterface::getInstance()
{
    static SoundInterface instance;
    return &instance;
}

SoundInterface::SoundInterface()
{
    // The templates and the listener are zeroed so they hold defined values even when init never
    // reaches its 3D setup.
    std::memset(&m_emitterTemplate, 0, sizeof(m_emitterTemplate));
    std::memset(&m_listener, 0, sizeof(m_listener));
    std::memset(&m_dspTemplate, 0, sizeof(m_dspTemplate));
    // The constructing thread counts as the main thread until init records the thread that calls
    // it.
    m_mainThread = std::this_thread::get_id();
}

void SoundInterface::connect(MainLoopSignals& loop)
{
    loop.onActivate.connect(this, &SoundInterface::onActivate);
}

void SoundInterface::disconnect(MainLoopSignals& loop)
{
    loop.onActivate.disconnect(this);
}

SoundInterface::~SoundInterface()
{
    // The engine object that holds the parameters is gone by now (it was
    // built after this object's first use and dies first).
    m_initparams = nullptr;
    shutdown();
}

bool SoundInterface::isEngineRunning()
{
    return s_engineRunning;
}

void SoundInterface::releaseEngine()
{
    // The flag is cleared before the release, so cue and bank holders that check isEngineRunning
    // stop using the engine.
    s_engineRunning = false;
    m_has3D = false;
    releaseAndNull(m_soundengine);
}

void SoundInterface::shutdown()
{
    if (m_soundengine) {
        // The engine ends every bank and cue; holders of cues see that.
        s_engineRunning = false;
        // The running flag is cleared before ShutDown, so holders see the engine as gone while it
        // ends its banks and cues.
        m_soundengine->ShutDown();
        // A settings buffer handed over is freed with the engine: never hand
        // it in again.
        if (m_initparams) {
            XACT_RUNTIME_PARAMETERS& runtime = m_initparams->m_runtime_params;
            if (runtime.globalSettingsFlags & XACT_FLAG_GLOBAL_SETTINGS_MANAGEDATA) {
                runtime.pGlobalSettingsBuffer = nullptr;
                runtime.globalSettingsBufferSize = 0;
            }
        }
    }
    releaseEngine();
    // The default sound bank points into m_soundbanks, so it is cleared before that list is
    // released.
    m_defaultSoundbank = nullptr;
    releaseAndClear(m_soundbanks);
    releaseAndClear(m_wavebanks);
    releaseAndClear(m_globalVariables);
    releaseAndClear(m_cueVariables);
    m_volumeOff.clear();
    // The lock is taken because the notification callback may push to this queue from another
    // thread.
    std::lock_guard<std::mutex> guard(m_queueLock);
    m_queuedNotifications.clear();
}

bool SoundInterface::init(SoundInitParams* params)
{
    // A second init returns true without looking at params, even if they differ.
    if (m_soundengine)
        return true;
    FileLogger& log = soundLog();
    log.log(10, LOG_TYPE_INFO, L"Ulvo::SoundInterface::init\n");
    LogIndent<FileLogger> indent(log);

    m_initparams = params;
    // A null params leaves m_initparams null and reports failure.
    if (!params)
        return false;
    m_mainThread = std::this_thread::get_id();

    HRESULT hr = XACT3CreateEngine(m_initparams->m_CreationFlags, &m_soundengine);
    if (FAILED(hr) || !m_soundengine) {
        m_soundengine = nullptr;
        logFailedCall(log, L"Ulvo::SoundInterface::init", __LINE__,
                      L"XACT3CreateEngine( m_initparams->m_CreationFlags, &m_soundengine )");
        return false;
    }

    // The callback must be set before Initialize, which takes the runtime parameters.
    m_initparams->m_runtime_params.fnNotificationCallback = &SoundInterface::onNotification;
    hr = m_soundengine->Initialize(&m_initparams->m_runtime_params);
    if (FAILED(hr)) {
        logFailedCall(log, L"Ulvo::SoundInterface::init", __LINE__,
                      L"m_soundengine->Initialize(&m_initparams->m_runtime_params)");
        // An engine without output can do nothing but be released. The
        // program runs on silent rather than ending over missing sound.
        std::wostringstream text;
        text << L"m_soundengine->Initialize ERROR: " << static_cast<long>(hr) << L" wird ignoriert!\n";
        log.log(100, LOG_TYPE_WARNING, text.str());
        XACT_RUNTIME_PARAMETERS& runtime = m_initparams->m_runtime_params;
        // Only the engine's verdict on the data blames the file: a machine without any sound
        // device fails here too, with settings that are fine.
        if (hr == XACTENGINE_E_INVALIDDATA && runtime.pGlobalSettingsBuffer &&
            !m_initparams->getGlobalSettingsName().empty())
            log.log(100, LOG_TYPE_ERROR,
                    L"Global sound settings empty or damaged: " + m_initparams->getGlobalSettingsName() + L"\n");
        // Initialize failed, so the engine is released without ShutDown.
        releaseEngine();
        // The engine took no ownership of a settings buffer it was to free.
        if ((runtime.globalSettingsFlags & XACT_FLAG_GLOBAL_SETTINGS_MANAGEDATA) && runtime.pGlobalSettingsBuffer)
            CoTaskMemFree(runtime.pGlobalSettingsBuffer);
        runtime.pGlobalSettingsBuffer = nullptr;
        runtime.globalSettingsBufferSize = 0;
        // The call reports success with no engine; load and update then return at once because
        // m_soundengine is null.
        return true;
    }
    s_engineRunning = true;

    // Without 3D the engine runs with m_has3D false.
    if (!m_initparams->getInit3D())
        return true;

    hr = XACT3DInitialize(m_soundengine, m_3daudiohandle);
    if (FAILED(hr)) {
        logFailedCall(log, L"Ulvo::SoundInterface::init", __LINE__,
                      L"XACT3DInitialize( m_soundengine, m_3daudiohandle )");
        // Unlike a failed Initialize, a failed 3D setup ends the engine and makes init report
        // failure; releaseEngine also clears the running flag that was just set.
        m_soundengine->ShutDown();
        releaseEngine();
        return false;
    }

    XACT_NOTIFICATION_DESCRIPTION desc;
    std::memset(&desc, 0, sizeof(desc));
    // With no bank and an invalid cue index, the registration covers cue stops of every bank.
    // PERSIST keeps it after the first notification. A failure is only logged.
    desc.type = XACTNOTIFICATIONTYPE_CUESTOP;
    desc.flags = XACT_FLAG_NOTIFICATION_PERSIST;
    desc.pSoundBank = nullptr;
    desc.cueIndex = XACTINDEX_INVALID;
    hr = m_soundengine->RegisterNotification(&desc);
    if (FAILED(hr))
        logFailedCall(log, L"Ulvo::SoundInterface::init", __LINE__, L"m_soundengine->RegisterNotification( &desc )");

    std::memset(&m_listener, 0, sizeof(m_listener));
    // The listener faces +z with +y up; the emitter template below uses the same orientation.
    m_listener.OrientFront = {0.0f, 0.0f, 1.0f};
    m_listener.OrientTop = {0.0f, 1.0f, 0.0f};

    std::memset(&m_emitterTemplate, 0, sizeof(m_emitterTemplate));
    m_emitterTemplate.OrientFront = {0.0f, 0.0f, 1.0f};
    m_emitterTemplate.OrientTop = {0.0f, 1.0f, 0.0f};
    m_emitterTemplate.ChannelCount = 2;
    m_emitterTemplate.ChannelRadius = 1.0f;
    m_emitterTemplate.CurveDistanceScaler = 1.0f;
    m_emitterTemplate.DopplerScaler = 1.0f;

    std::memset(m_matrixCoefficients, 0, sizeof(m_matrixCoefficients));
    std::memset(m_delayTimes, 0, sizeof(m_delayTimes));
    WAVEFORMATEXTENSIBLE format;
    std::memset(&format, 0, sizeof(format));
    // A mix format with zero channels counts as a failure as well.
    if (FAILED(m_soundengine->GetFinalMixFormat(&format)) || format.Format.nChannels == 0) {
        // Without the output layout there is nothing to position for: cues
        // play in 2D.
        log.log(50, LOG_TYPE_WARNING, L"GetFinalMixFormat failed: 3D sound off\n");
        return true;
    }
    std::memset(&m_dspTemplate, 0, sizeof(m_dspTemplate));
    m_dspTemplate.pMatrixCoefficients = m_matrixCoefficients;
    m_dspTemplate.pDelayTimes = m_delayTimes;
    m_dspTemplate.SrcChannelCount = 2;
    // The shared buffers hold two source channels for at most eight outputs.
    m_dspTemplate.DstChannelCount = format.Format.nChannels > 8 ? 8u : format.Format.nChannels;
    // This is the only place that sets m_has3D to true.
    m_has3D = true;
    return true;
}

void SoundInterface::load(XMLNode* root)
{
    if (!m_soundengine || !root)
        return;
    Logger& log = mainLogger();
    log.log(10, LOG_TYPE_INFO, L"Ulvo::SoundInterface::load\n");
    LogIndent<Logger> indent(log);

    loadKind(root, L"WAVE_BANK", L"WAVEBANK ", m_wavebanks);
    loadKind(root, L"SOUND_BANK", L"SOUNDBANK ", m_soundbanks);
    loadKind(root, L"GLOBAL_VARIABLE", L"GLOBAL_VARIABLE ", m_globalVariables);
    loadKind(root, L"CUE_VARIABLE", L"CUE_VARIABLE ", m_cueVariables);

    // Volume-off records are not checked for duplicate names; a missing key leaves that field at
    // the record's default.
    for (XMLNode* node : root->getNodes()) {
        if (node->getName() != L"VOLUME_OFF_VARIABLE")
            continue;
        VolumeOffRecord record;
        node->readString(L"NAME", record.name);
        node->readFloat(L"VOLUME_OFF", record.volumeOff);
        m_volumeOff.push_back(record);
    }

    std::wstring defaultName;
    // DEFAULT_SOUNDBANK is an attribute of the root and is looked up among the banks loaded above.
    if (root->readString(L"DEFAULT_SOUNDBANK", defaultName))
        m_defaultSoundbank = getSoundbank(defaultName);
}

void SoundInterface::update()
{
    if (!m_soundengine)
        return;
    // Banks are visited in reverse load order, the same order dispatchNotification uses.
    for (auto it = m_soundbanks.rbegin(); it != m_soundbanks.rend(); ++it)
        (*it)->update();
    m_soundengine->DoWork();
    // Delivery runs on the updating thread after DoWork, so banks get queued notifications only
    // from inside update.
    deliverQueuedNotifications();
}

Soundbank* SoundInterface::getSoundbank(const std::wstring& name) const
{
    return findNamedObject(m_soundbanks, name);
}

Wavebank* SoundInterface::getWavebank(const std::wstring& name) const
{
    return findNamedObject(m_wavebanks, name);
}

GlobalSoundVariable* SoundInterface::getGlobalVariable(const std::wstring& name) const
{
    return findNamedObject(m_globalVariables, name);
}

CueSoundVariable* SoundInterface::getCueVariable(const std::wstring& name) const
{
    return findNamedObject(m_cueVariables, name);
}

void SoundInterface::onActivate(const bool& active)
{
    for (VolumeOffRecord& record : m_volumeOff) {
        GlobalSoundVariable* variable = getGlobalVariable(record.name);
        if (!variable)
            continue;
        // The muted flag keeps a second deactivation from saving the muted volume over the real
        // one. For example, a value of 0.8 is saved, set to VOLUME_OFF, then restored to 0.8 on
        // activation.
        if (!active && !record.muted) {
            record.savedValue = variable->getValue();
            record.muted = true;
            variable->setValue(record.volumeOff);
        } else if (active && record.muted) {
            variable->setValue(record.savedValue);
            record.muted = false;
        }
    }
}

void SoundInterface::onNotification(const XACT_NOTIFICATION* notification)
{
    if (!notification)
        return;
    // The callback is static and reaches the object through the singleton.
    SoundInterface* self = getInstance();
    if (std::this_thread::get_id() != self->m_mainThread) {
        std::lock_guard<std::mutex> guard(self->m_queueLock);
        // The notification is copied, since it is delivered later from the queue.
        self->m_queuedNotifications.push_back(*notification);
        return;
    }
    self->dispatchNotification(notification);
}

void SoundInterface::dispatchNotification(const XACT_NOTIFICATION* notification)
{
    for (auto it = m_soundbanks.rbegin(); it != m_soundbanks.rend(); ++it)
        (*it)->onNotification(notification);
}

void SoundInterface::deliverQueuedNotifications()
{
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        if (m_queuedNotifications.empty())
            return;
        // The swap empties the queue under the lock, and dispatch then runs without it.
        // Notifications that arrive during dispatch go into the new queue and wait for the next
        // update.
        m_deliveringNotifications.swap(m_queuedNotifications);
    }
    for (const XACT_NOTIFICATION& notification : m_deliveringNotifications)
        dispatchNotification(&notification);
    // The delivery list is cleared rather than destroyed, so it can be reused on the next swap.
    m_deliveringNotifications.clear();
}

} // namespace Ulvo
