// A test double of the audio system's COM server (the device enumerator and
// what it leads to), for the tests only: Wine here has no audio device and
// no session enumerator. Loaded in place of the system's own through a DLL
// override, it implements the documented interfaces that Drovaly calls.
//
// Its endpoints and sessions are lines of a text file named by the
// environment variable DROVALY_AUDIO_DOUBLE, which the tests write:
//   endpoint <TAB> instance identifier <TAB> process id <TAB> muted (0/1) <TAB> system sounds (0/1)
// Every enumeration reads the file, and every mute is written to it, under a
// named mutex: the mutes live outside the calling process, as they live in
// Windows' audio service, so that a test sees them across a kill. Each mute
// request is also added to the file's ".log" companion as
//   instance identifier <TAB> 0/1 <TAB> 1 when the event context was given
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

namespace {

constexpr GUID kClsidDeviceEnumerator = {
    0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E}};
constexpr GUID kIidDeviceEnumerator = {
    0xA95664D2, 0x9614, 0x4F35, {0xA7, 0x46, 0xDE, 0x8D, 0xB6, 0x36, 0x17, 0xE6}};
constexpr GUID kIidDeviceCollection = {
    0x0BD7A1BE, 0x7A1A, 0x44DB, {0x83, 0x97, 0xCC, 0x53, 0x92, 0x38, 0x7B, 0x5E}};
constexpr GUID kIidDevice = {
    0xD666063F, 0x1587, 0x4E43, {0x81, 0xF1, 0xB9, 0x48, 0xE8, 0x07, 0x36, 0x3F}};
constexpr GUID kIidSessionManager = {
    0xBFA971F1, 0x4D5E, 0x40BB, {0x93, 0x5E, 0x96, 0x70, 0x39, 0xBF, 0xBE, 0xE4}};
constexpr GUID kIidSessionManager2 = {
    0x77AA99A0, 0x1BD6, 0x484F, {0x8B, 0xC7, 0x2C, 0x65, 0x4C, 0x9A, 0x9B, 0x6F}};
constexpr GUID kIidSessionEnumerator = {
    0xE2F5BB11, 0x0570, 0x40CA, {0xAC, 0xDD, 0x3A, 0xA0, 0x12, 0x77, 0xDE, 0xE8}};
constexpr GUID kIidSessionControl = {
    0xF4B1A599, 0x7266, 0x4319, {0xA8, 0xCA, 0xE7, 0x0A, 0xCB, 0x11, 0xE8, 0xCD}};
constexpr GUID kIidSessionControl2 = {
    0xBFB7FF88, 0x7239, 0x4FC9, {0x8F, 0xA2, 0x07, 0xC9, 0x50, 0xBE, 0x9C, 0x6D}};
constexpr GUID kIidSimpleAudioVolume = {
    0x87CE5498, 0x68D6, 0x44E5, {0x92, 0x15, 0x6D, 0xA4, 0x7E, 0xF8, 0x83, 0xD8}};

// A session of more than one process answers GetProcessId with this
// success code (AUDCLNT_S_NO_SINGLE_PROCESS, which these headers lack).
constexpr HRESULT kNoSingleProcess = AUDCLNT_SUCCESS(0xD);

std::atomic<long> g_objects{0};

struct Line {
    int endpoint = 0;
    std::wstring id;
    DWORD processId = 0;
    bool muted = false;
    bool systemSounds = false;
};

std::wstring StatePath() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"DROVALY_AUDIO_DOUBLE", path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(path) : std::wstring();
}

// The double's lock, held while its file is read or written.
class FileLock {
public:
    FileLock() : mutex_(CreateMutexW(nullptr, FALSE, L"DrovalyAudioDouble")) {
        if (mutex_ != nullptr) WaitForSingleObject(mutex_, 5000);
    }
    ~FileLock() {
        if (mutex_ == nullptr) return;
        ReleaseMutex(mutex_);
        CloseHandle(mutex_);
    }

private:
    HANDLE mutex_;
};

std::vector<Line> ReadLines() {
    std::vector<Line> lines;
    const std::wstring path = StatePath();
    if (path.empty()) return lines;
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (file == nullptr) return lines;
    std::string text;
    char buffer[4096];
    std::size_t read = 0;
    while ((read = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, read);
    fclose(file);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string row = text.substr(at, end - at);
        at = end + 1;
        if (!row.empty() && row.back() == '\r') row.pop_back();
        std::vector<std::string> fields;
        std::size_t f = 0;
        for (;;) {
            const std::size_t tab = row.find('\t', f);
            fields.push_back(row.substr(f, tab == std::string::npos ? std::string::npos : tab - f));
            if (tab == std::string::npos) break;
            f = tab + 1;
        }
        if (fields.size() != 5) continue;
        Line line;
        line.endpoint = atoi(fields[0].c_str());
        line.id.assign(fields[1].begin(), fields[1].end());
        line.processId = static_cast<DWORD>(strtoul(fields[2].c_str(), nullptr, 10));
        line.muted = fields[3] == "1";
        line.systemSounds = fields[4] == "1";
        lines.push_back(line);
    }
    return lines;
}

void WriteLines(const std::vector<Line>& lines) {
    const std::wstring path = StatePath();
    std::string text;
    for (const Line& line : lines) {
        text += std::to_string(line.endpoint) + "\t" + std::string(line.id.begin(), line.id.end()) +
                "\t" + std::to_string(line.processId) + "\t" + (line.muted ? "1" : "0") + "\t" +
                (line.systemSounds ? "1" : "0") + "\n";
    }
    const std::wstring temporary = path + L".new";
    FILE* file = _wfopen(temporary.c_str(), L"wb");
    if (file == nullptr) return;
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
    MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

void Log(const std::wstring& id, bool mute, bool withContext) {
    FILE* file = _wfopen((StatePath() + L".log").c_str(), L"ab");
    if (file == nullptr) return;
    const std::string row = std::string(id.begin(), id.end()) + "\t" + (mute ? "1" : "0") + "\t" +
                            (withContext ? "1" : "0") + "\n";
    fwrite(row.data(), 1, row.size(), file);
    fclose(file);
}

// Reference counting and QueryInterface for an object of one interface
// family (iids: the interfaces it answers for, IUnknown included).
template <class Interface>
class Object : public Interface {
public:
    Object() { ++g_objects; }
    virtual ~Object() { --g_objects; }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const long left = --refs_;
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

protected:
    HRESULT Answer(REFIID iid, std::initializer_list<const GUID*> iids, void** out) {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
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

class Session : public Object<IAudioSessionControl2>, public ISimpleAudioVolume {
public:
    explicit Session(const Line& line) : line_(line) {}
    // IUnknown, for both families
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        if (iid == kIidSimpleAudioVolume) {
            *out = static_cast<ISimpleAudioVolume*>(this);
            Object::AddRef();
            return S_OK;
        }
        return Answer(iid, {&kIidSessionControl, &kIidSessionControl2}, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return Object::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return Object::Release(); }
    // IAudioSessionControl
    HRESULT STDMETHODCALLTYPE GetState(AudioSessionState* state) override {
        *state = AudioSessionStateActive;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDisplayName(LPWSTR* name) override { return Text(L"", name); }
    HRESULT STDMETHODCALLTYPE SetDisplayName(LPCWSTR, LPCGUID) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetIconPath(LPWSTR* path) override { return Text(L"", path); }
    HRESULT STDMETHODCALLTYPE SetIconPath(LPCWSTR, LPCGUID) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetGroupingParam(GUID* group) override {
        *group = GUID_NULL;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetGroupingParam(LPCGUID, LPCGUID) override { return S_OK; }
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
    HRESULT STDMETHODCALLTYPE GetSessionInstanceIdentifier(LPWSTR* id) override {
        return Text(line_.id, id);
    }
    HRESULT STDMETHODCALLTYPE GetProcessId(DWORD* processId) override {
        *processId = line_.processId;
        return line_.processId == 0 ? kNoSingleProcess : S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsSystemSoundsSession() override {
        return line_.systemSounds ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE SetDuckingPreference(BOOL) override { return S_OK; }
    // ISimpleAudioVolume
    HRESULT STDMETHODCALLTYPE SetMasterVolume(float, LPCGUID) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetMasterVolume(float* level) override {
        *level = 1.0f;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMute(BOOL mute, LPCGUID context) override {
        FileLock lock;
        Log(line_.id, mute != FALSE, context != nullptr);
        std::vector<Line> lines = ReadLines();
        for (Line& line : lines) {
            if (line.id == line_.id && line.endpoint == line_.endpoint) {
                line.muted = mute != FALSE;
                WriteLines(lines);
                return S_OK;
            }
        }
        return AUDCLNT_E_DEVICE_INVALIDATED;  // the session is gone
    }
    HRESULT STDMETHODCALLTYPE GetMute(BOOL* mute) override {
        FileLock lock;
        for (const Line& line : ReadLines()) {
            if (line.id == line_.id && line.endpoint == line_.endpoint) {
                *mute = line.muted ? TRUE : FALSE;
                return S_OK;
            }
        }
        return AUDCLNT_E_DEVICE_INVALIDATED;
    }

private:
    static HRESULT Text(const std::wstring& text, LPWSTR* out) {
        const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
        if (*out == nullptr) return E_OUTOFMEMORY;
        memcpy(*out, text.c_str(), bytes);
        return S_OK;
    }
    Line line_;
};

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
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetSimpleAudioVolume(LPCGUID, DWORD, ISimpleAudioVolume**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetSessionEnumerator(IAudioSessionEnumerator** list) override {
        std::vector<Line> mine;
        {
            FileLock lock;
            for (const Line& line : ReadLines()) {
                if (line.endpoint == endpoint_) mine.push_back(line);
            }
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
        if (iid != kIidSessionManager2 && iid != kIidSessionManager) return E_NOINTERFACE;
        *out = static_cast<IAudioSessionManager2*>(new (std::nothrow) Manager(endpoint_));
        return *out != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD, IPropertyStore**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetId(LPWSTR* id) override {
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
        if (flow == eRender || flow == eAll) {
            FileLock lock;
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
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        Enumerator* enumerator = new (std::nothrow) Enumerator;
        if (enumerator == nullptr) return E_OUTOFMEMORY;
        const HRESULT result = enumerator->QueryInterface(iid, out);
        enumerator->Release();
        return result;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (clsid != kClsidDeviceEnumerator) return CLASS_E_CLASSNOTAVAILABLE;
    Factory* factory = new (std::nothrow) Factory;
    if (factory == nullptr) return E_OUTOFMEMORY;
    const HRESULT result = factory->QueryInterface(iid, out);
    factory->Release();
    return result;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    return g_objects.load() == 0 ? S_OK : S_FALSE;
}
