// A test double of the audio system's COM server (the device enumerator and
// what it leads to), for the tests only: Wine here has no audio device and
// no session enumerator. Loaded in place of the system's own through a DLL
// override, it implements the documented interfaces that Drovaly calls.
//
// Its endpoints and sessions are those of the shared state the tests set
// (AudioDoubleState.h): every enumeration reads it, and every mute is
// written to it and logged there, so that the mutes live outside the calling
// process, as they live in Windows' audio service, and a test sees them
// across a kill.
#include <windows.h>

#include <audioclient.h>
#include <audiopolicy.h>
#include <mmdeviceapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "AudioDoubleState.h"
#include "platform/win32/CoreAudioIds.h"

namespace {

using drovaly::win32::kClsidDeviceEnumerator;
using drovaly::win32::kIidDevice;
using drovaly::win32::kIidDeviceCollection;
using drovaly::win32::kIidDeviceEnumerator;
using drovaly::win32::kIidSessionControl;
using drovaly::win32::kIidSessionControl2;
using drovaly::win32::kIidSessionEnumerator;
using drovaly::win32::kIidSessionManager;
using drovaly::win32::kIidSessionManager2;
using drovaly::win32::kIidSimpleAudioVolume;

// A session of more than one process answers GetProcessId with this
// success code (AUDCLNT_S_NO_SINGLE_PROCESS, which these headers lack).
constexpr HRESULT kNoSingleProcess = AUDCLNT_SUCCESS(0xD);

// Counts the live objects of every class built on Object: each constructor adds one and each
// destructor takes one away, and DllCanUnloadNow reads it.
std::atomic<long> g_objects{0};

// A copy of one shared session, taken when the sessions are enumerated; SetMute and GetMute do not
// trust its muted field, but look the session up again by id and endpoint in the shared state.
struct Line {
    int endpoint = 0;
    std::wstring id;
    DWORD processId = 0;
    bool muted = false;
    bool systemSounds = false;
};

// The shared state, mapped once; null when the tests gave none.
drovaly::wintest::AudioDoubleState* State() {
    // Computed once per process and cached, a null result included, so a variable or mapping that
    // appears after the first call is not seen.
    static drovaly::wintest::AudioDoubleState* state = [] {
        wchar_t name[MAX_PATH] = {};
        const DWORD length =
            GetEnvironmentVariableW(drovaly::wintest::kAudioDoubleVariable, name, MAX_PATH);
        // GetEnvironmentVariableW returns 0 when the variable is missing, and the size it needs
        // when the buffer is too small; that size is at least MAX_PATH, so both cases give null.
        if (length == 0 || length >= MAX_PATH)
            return static_cast<drovaly::wintest::AudioDoubleState*>(nullptr);
        HANDLE mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, name);
        if (mapping == nullptr) return static_cast<drovaly::wintest::AudioDoubleState*>(nullptr);
        return static_cast<drovaly::wintest::AudioDoubleState*>(MapViewOfFile(
            mapping, FILE_MAP_WRITE, 0, 0, sizeof(drovaly::wintest::AudioDoubleState)));
    }();
    return state;
}

std::vector<Line> ReadLines() {
    std::vector<Line> lines;
    drovaly::wintest::AudioDoubleState* state = State();
    if (state == nullptr) return lines;
    // The count comes from memory another process writes, so it goes through Bounded with the
    // array's capacity before it limits the loop over sessions.
    const LONG count =
        drovaly::wintest::Bounded(state->count, drovaly::wintest::kAudioDoubleSessions);
    // Keeps the reads of the entries from moving ahead of the read of the count.
    MemoryBarrier();
    for (LONG i = 0; i < count; ++i) {
        const drovaly::wintest::AudioDoubleSession& session = state->sessions[i];
        lines.push_back(Line{static_cast<int>(session.endpoint), session.id, session.processId,
                             session.muted != 0, session.systemSounds != 0});
    }
    return lines;
}

// The index of the session, -1 when there is none.
LONG IndexOf(const std::wstring& id, int endpoint) {
    // A match needs both the endpoint and the id, so one id on two endpoints counts as two
    // sessions; the first match wins.
    drovaly::wintest::AudioDoubleState* state = State();
    if (state == nullptr) return -1;
    const LONG count =
        drovaly::wintest::Bounded(state->count, drovaly::wintest::kAudioDoubleSessions);
    MemoryBarrier();
    for (LONG i = 0; i < count; ++i) {
        if (state->sessions[i].endpoint == endpoint && id == state->sessions[i].id) return i;
    }
    return -1;
}

// Reference counting and QueryInterface for an object of one interface
// family (iids: the interfaces it answers for, IUnknown included).
template <class Interface>
class Object : public Interface {
public:
    // The count starts at 1, which belongs to whoever called new; the creators either hand that
    // reference on or trade it for one from QueryInterface.
    Object() { ++g_objects; }
    virtual ~Object() { --g_objects; }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG STDMETHODCALLTYPE Release() override {
        // Decrements first and tests the new value, so only the call that brings the count to 0
        // deletes the object.
        const long left = --refs_;
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

protected:
    // Clears *out before matching, so any failure leaves the caller a null pointer.
    HRESULT Answer(REFIID iid, std::initializer_list<const GUID*> iids, void** out) {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        // IUnknown is always answered through Interface, so a class with a second interface gives
        // one identity pointer whichever interface was asked.
        if (iid == IID_IUnknown) {
            *out = static_cast<Interface*>(this);
        } else {
            for (const GUID* known : iids) {
                if (iid == *known) *out = static_cast<Interface*>(this);
            }
        }
        if (*out == nullptr) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

private:
    std::atomic<long> refs_{1};
};

// The AddRef and Release here override those of both bases, so the ISimpleAudioVolume side and the
// session side share one count in Object.
class Session : public Object<IAudioSessionControl2>, public ISimpleAudioVolume {
public:
    explicit Session(const Line& line) : line_(line) {}
    // IUnknown, for both families
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        // Handled here because Answer can only cast to IAudioSessionControl2, which would hand out
        // the wrong vtable for this interface.
        if (iid == kIidSimpleAudioVolume) {
            *out = static_cast<ISimpleAudioVolume*>(this);
            Object::AddRef();
            return S_OK;
        }
        // Both session control interfaces resolve to the same pointer, since IAudioSessionControl2
        // extends IAudioSessionControl.
        return Answer(iid, {&kIidSessionControl, &kIidSessionControl2}, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return Object::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return Object::Release(); }
    // IAudioSessionControl
    HRESULT STDMETHODCALLTYPE GetState(AudioSessionState* state) override {
        *state = AudioSessionStateActive;
        // Every session reports itself active, whatever the shared state holds.
        return S_OK;
    }
    // The display name and icon path are empty strings, still allocated, so the caller frees them
    // as for any other.
    HRESULT STDMETHODCALLTYPE GetDisplayName(LPWSTR* name) override { return Text(L"", name); }
    HRESULT STDMETHODCALLTYPE SetDisplayName(LPCWSTR, LPCGUID) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetIconPath(LPWSTR* path) override { return Text(L"", path); }
    HRESULT STDMETHODCALLTYPE SetIconPath(LPCWSTR, LPCGUID) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetGroupingParam(GUID* group) override {
        *group = GUID_NULL;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetGroupingParam(LPCGUID, LPCGUID) override { return S_OK; }
    // Registrations are accepted and no event is ever sent, so a caller learns of changes only by
    // enumerating again.
    HRESULT STDMETHODCALLTYPE RegisterAudioSessionNotification(IAudioSessionEvents*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnregisterAudioSessionNotification(IAudioSessionEvents*) override {
        return S_OK;
    }
    // IAudioSessionControl2
    HRESULT STDMETHODCALLTYPE GetSessionIdentifier(LPWSTR* id) override {
        return Text(line_.id, id);
    }
    // Returns the same text as the session identifier, so the two identifiers never differ here.
    HRESULT STDMETHODCALLTYPE GetSessionInstanceIdentifier(LPWSTR* id) override {
        return Text(line_.id, id);
    }
    HRESULT STDMETHODCALLTYPE GetProcessId(DWORD* processId) override {
        *processId = line_.processId;
        // A process id of 0 in the shared state stands for a shared session: *processId is 0 and
        // the result is a success code other than S_OK, so a caller that only checks SUCCEEDED
        // takes it as process 0.
        return line_.processId == 0 ? kNoSingleProcess : S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsSystemSoundsSession() override {
        // Both results are success codes; only a comparison with S_OK tells them apart.
        return line_.systemSounds ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE SetDuckingPreference(BOOL) override { return S_OK; }
    // ISimpleAudioVolume
    HRESULT STDMETHODCALLTYPE SetMasterVolume(float, LPCGUID) override { return S_OK; }
    // The volume is always reported as full, and SetMasterVolume stores nothing.
    HRESULT STDMETHODCALLTYPE GetMasterVolume(float* level) override {
        *level = 1.0f;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMute(BOOL mute, LPCGUID context) override {
        drovaly::wintest::AudioDoubleState* state = State();
        // IndexOf returns -1 when there is no shared state, so state is only used below once a
        // session has been found.
        const LONG index = IndexOf(line_.id, line_.endpoint);
        if (index < 0) return AUDCLNT_E_DEVICE_INVALIDATED;  // the session is gone
        LARGE_INTEGER now;
        // The time is read before the mute is written and is stored with the log entry.
        QueryPerformanceCounter(&now);
        // Written to the shared mapping, so the mute outlives this process and the test can read
        // it.
        InterlockedExchange(&state->sessions[index].muted, mute != FALSE ? 1 : 0);
        // Each caller gets its own slot, the value before its increment: with requests at 5, this
        // call takes 5 and leaves 6. The counter keeps rising past the log's capacity, so the
        // total stays true while entries past the end are not written.
        const LONG at = InterlockedIncrement(&state->requests) - 1;
        if (at < drovaly::wintest::kAudioDoubleRequests) {
            drovaly::wintest::AudioDoubleRequest& request = state->log[at];
            request.session = index;
            request.mute = mute != FALSE ? 1 : 0;
            request.withContext = context != nullptr ? 1 : 0;
            request.counter = now.QuadPart;
            // Puts the entry's fields ahead of its written flag, so a reader that sees written as
            // 1 also sees the complete entry.
            MemoryBarrier();
            request.written = 1;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMute(BOOL* mute) override {
        // Reads the shared state, not line_, so a mute set by another Session object or another
        // process is seen.
        const LONG index = IndexOf(line_.id, line_.endpoint);
        if (index < 0) return AUDCLNT_E_DEVICE_INVALIDATED;
        *mute = State()->sessions[index].muted != 0 ? TRUE : FALSE;
        return S_OK;
    }

private:
    static HRESULT Text(const std::wstring& text, LPWSTR* out) {
        // Counts the terminator: "ab" takes 3 wide characters, 6 bytes, and COM rules have the
        // caller free it with CoTaskMemFree.
        const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
        if (*out == nullptr) return E_OUTOFMEMORY;
        memcpy(*out, text.c_str(), bytes);
        return S_OK;
    }
    Line line_;
};

// Holds the sessions as they were when it was made; later changes to the shared count do not
// change GetCount.
class SessionList : public Object<IAudioSessionEnumerator> {
public:
    explicit SessionList(std::vector<Line> lines) : lines_(std::move(lines)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        return Answer(iid, {&kIidSessionEnumerator}, out);
    }
    HRESULT STDMETHODCALLTYPE GetCount(int* count) override {
        *count = static_cast<int>(lines_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSession(int index, IAudioSessionControl** session) override {
        if (index < 0 || index >= static_cast<int>(lines_.size())) return E_INVALIDARG;
        *session = new (std::nothrow) Session(lines_[static_cast<std::size_t>(index)]);
        return *session != nullptr ? S_OK : E_OUTOFMEMORY;
    }

private:
    std::vector<Line> lines_;
};

class Manager : public Object<IAudioSessionManager2> {
public:
    explicit Manager(int endpoint) : endpoint_(endpoint) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        return Answer(iid, {&kIidSessionManager, &kIidSessionManager2}, out);
    }
    HRESULT STDMETHODCALLTYPE GetAudioSessionControl(LPCGUID, DWORD,
                                                     IAudioSessionControl**) override {
        // Sessions are reachable only through GetSessionEnumerator; these lookups fail.
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetSimpleAudioVolume(LPCGUID, DWORD, ISimpleAudioVolume**) override {
        return E_NOTIMPL;
    }
    // Reads the shared state again on each call and keeps only the sessions of this endpoint.
    HRESULT STDMETHODCALLTYPE GetSessionEnumerator(IAudioSessionEnumerator** list) override {
        std::vector<Line> mine;
        for (const Line& line : ReadLines()) {
            if (line.endpoint == endpoint_) mine.push_back(line);
        }
        *list = new (std::nothrow) SessionList(std::move(mine));
        return *list != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE RegisterSessionNotification(IAudioSessionNotification*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnregisterSessionNotification(IAudioSessionNotification*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RegisterDuckNotification(LPCWSTR,
                                                       IAudioVolumeDuckNotification*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnregisterDuckNotification(IAudioVolumeDuckNotification*) override {
        return S_OK;
    }

private:
    int endpoint_;
};

class Device : public Object<IMMDevice> {
public:
    explicit Device(int endpoint) : endpoint_(endpoint) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        return Answer(iid, {&kIidDevice}, out);
    }
    HRESULT STDMETHODCALLTYPE Activate(REFIID iid, DWORD, PROPVARIANT*, void** out) override {
        // The pointer serves for both iids, since IAudioSessionManager2 extends
        // IAudioSessionManager.
        if (iid != kIidSessionManager2 && iid != kIidSessionManager) return E_NOINTERFACE;
        *out = static_cast<IAudioSessionManager2*>(new (std::nothrow) Manager(endpoint_));
        return *out != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD, IPropertyStore**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetId(LPWSTR* id) override {
        // Built from the endpoint index: endpoint 2 gives L"{0.0.0.00000000}.{double-2}".
        const std::wstring text = L"{0.0.0.00000000}.{double-" + std::to_wstring(endpoint_) + L"}";
        const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        *id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
        if (*id == nullptr) return E_OUTOFMEMORY;
        memcpy(*id, text.c_str(), bytes);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetState(DWORD* state) override {
        *state = DEVICE_STATE_ACTIVE;
        return S_OK;
    }

private:
    int endpoint_;
};

// Item makes a new Device each time, and the device at index i is endpoint i.
class Devices : public Object<IMMDeviceCollection> {
public:
    explicit Devices(UINT count) : count_(count) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        return Answer(iid, {&kIidDeviceCollection}, out);
    }
    HRESULT STDMETHODCALLTYPE GetCount(UINT* count) override {
        *count = count_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Item(UINT index, IMMDevice** device) override {
        if (index >= count_) return E_INVALIDARG;
        *device = new (std::nothrow) Device(static_cast<int>(index));
        return *device != nullptr ? S_OK : E_OUTOFMEMORY;
    }

private:
    UINT count_;
};

class Enumerator : public Object<IMMDeviceEnumerator> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        return Answer(iid, {&kIidDeviceEnumerator}, out);
    }
    HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(EDataFlow flow, DWORD,
                                                 IMMDeviceCollection** devices) override {
        // As many render endpoints as the file names; none for capture.
        UINT count = 0;
        // The count is the highest endpoint plus one: sessions on endpoints 0 and 2 give three
        // devices, endpoint 1 among them with no sessions; no sessions, or a capture flow, give
        // none.
        if (flow == eRender || flow == eAll) {
            for (const Line& line : ReadLines()) {
                count = std::max<UINT>(count, static_cast<UINT>(line.endpoint) + 1);
            }
        }
        *devices = new (std::nothrow) Devices(count);
        return *devices != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow, ERole,
                                                      IMMDevice** device) override {
        *device = new (std::nothrow) Device(0);
        return *device != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR, IMMDevice**) override {
        // No id is ever found, the ids from GetId included.
        return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    }
    HRESULT STDMETHODCALLTYPE
    RegisterEndpointNotificationCallback(IMMNotificationClient*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    UnregisterEndpointNotificationCallback(IMMNotificationClient*) override {
        return S_OK;
    }
};

class Factory : public Object<IClassFactory> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        return Answer(iid, {&IID_IClassFactory}, out);
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        // Aggregation is refused, as the objects here have no outer unknown to forward to.
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        Enumerator* enumerator = new (std::nothrow) Enumerator;
        if (enumerator == nullptr) return E_OUTOFMEMORY;
        // The enumerator starts at 1, QueryInterface takes it to 2 and Release back to 1, the
        // caller's reference; if the interface is refused, Release takes it from 1 to 0 and
        // deletes it.
        const HRESULT result = enumerator->QueryInterface(iid, out);
        enumerator->Release();
        return result;
    }
    // Locks are not counted, so only the live objects keep the DLL from unloading.
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    // Only the device enumerator class is served; each call builds a new factory, counted in
    // g_objects like the rest.
    if (clsid != kClsidDeviceEnumerator) return CLASS_E_CLASSNOTAVAILABLE;
    Factory* factory = new (std::nothrow) Factory;
    if (factory == nullptr) return E_OUTOFMEMORY;
    const HRESULT result = factory->QueryInterface(iid, out);
    factory->Release();
    return result;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    // S_OK only while no object made here is alive, factories included.
    return g_objects.load() == 0 ? S_OK : S_FALSE;
}
