// Sampling takes no lock: every pthread lock, wait and semaphore entry point
// of the process is counted while a sample call of a multi-threaded render is
// under way on the calling thread, so the renderer's own synchronisation
// between tiles does not count. (Heap use while sampling is counted by the
// render tests.)
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <mutex>
#include <string>

#include "core/host.h"
#include "render/render_job.h"
#include "support/sanitizers.h"

// ThreadSanitizer owns these entry points.
#define VAPORA_TEST_COUNT_LOCKS (!VAPORA_TEST_TSAN)

#if VAPORA_TEST_COUNT_LOCKS
namespace {

thread_local bool t_sampling = false;
std::atomic<long> g_locks{0};

void NoteLock() {
  if (t_sampling) {
    g_locks.fetch_add(1, std::memory_order_relaxed);
  }
}

// The C library's own definition of name, behind the one below.
template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// The plug-in and the host reach these definitions, which come first in the
// process; each counts and passes the call on.
extern "C" {
#define VAPORA_COUNTED(name, params, args, ...)          \
  int name params __VA_ARGS__ {                          \
    NoteLock();                                          \
    static const auto next = Next<int(*) params>(#name); \
    return next args;                                    \
  }
VAPORA_COUNTED(pthread_mutex_lock, (pthread_mutex_t * m), (m), noexcept)
VAPORA_COUNTED(pthread_mutex_trylock, (pthread_mutex_t * m), (m), noexcept)
VAPORA_COUNTED(pthread_mutex_timedlock, (pthread_mutex_t * m, const timespec* t), (m, t), noexcept)
VAPORA_COUNTED(pthread_rwlock_rdlock, (pthread_rwlock_t * l), (l), noexcept)
VAPORA_COUNTED(pthread_rwlock_wrlock, (pthread_rwlock_t * l), (l), noexcept)
VAPORA_COUNTED(pthread_rwlock_tryrdlock, (pthread_rwlock_t * l), (l), noexcept)
VAPORA_COUNTED(pthread_rwlock_trywrlock, (pthread_rwlock_t * l), (l), noexcept)
VAPORA_COUNTED(pthread_spin_lock, (pthread_spinlock_t * l), (l), noexcept)
VAPORA_COUNTED(pthread_spin_trylock, (pthread_spinlock_t * l), (l), noexcept)
VAPORA_COUNTED(pthread_cond_wait, (pthread_cond_t * c, pthread_mutex_t* m), (c, m))
VAPORA_COUNTED(pthread_cond_timedwait, (pthread_cond_t * c, pthread_mutex_t* m, const timespec* t),
               (c, m, t))
VAPORA_COUNTED(sem_wait, (sem_t * s), (s))
VAPORA_COUNTED(sem_timedwait, (sem_t * s, const timespec* t), (s, t))
#undef VAPORA_COUNTED
}
#endif

namespace {

constexpr std::int32_t kVaporaType = 1063482;
constexpr std::int32_t kAlphaGain = 6004;

#if VAPORA_TEST_COUNT_LOCKS
// The host's sample operation, marked on the calling thread while it runs;
// the samples a shader takes of its own children happen inside it.
const VhShaderOps* g_hostShaders = nullptr;
void MarkedSample(VhNode* shader, VhChannelData* cd, VhVector* colour) {
  t_sampling = true;
  g_hostShaders->sample(shader, cd, colour);
  t_sampling = false;
}
#endif

TEST(SampleLocks, AMultiThreadedRenderSamplesWithoutTakingALock) {
#if !VAPORA_TEST_COUNT_LOCKS
  GTEST_SKIP() << "ThreadSanitizer owns the lock entry points";
#else
  vh::Host host;
  std::string error;
  ASSERT_NE(host.loadPlugin(VAPORA_TEST_PLUGIN_DIR, error), nullptr) << error;
  VhNode* document = host.createDocument();
  host.createRenderSettings(document);
  VhNode* material = host.createMaterial(document);
  VhNode* node = host.createShader(kVaporaType);
  ASSERT_NE(node, nullptr);
  host.setChannelShader(material, 0, node);
  // A gained copy inside a layer shader in the alpha channel: the alpha path
  // and a nested sample are sampled too.
  VhNode* layers = host.createShader(vh::kTypeLayerShader);
  VhNode* copy = host.createShader(kVaporaType);
  host.container(copy).setFloat(kAlphaGain, 2.0);
  host.addShaderLayer(layers, copy);
  host.setChannelShader(material, vh::kAlphaChannel, layers);

  vh::render::RenderJob job;
  job.document = document;
  job.colour = {node, 0};
  job.alpha = {layers, vh::kAlphaChannel};
  job.hasAlpha = true;
  job.width = 128;
  job.height = 128;
  job.threads = 8;
  job.tileSize = 16;
  g_hostShaders = host.tables().shader;
  VhShaderOps shaders = *g_hostShaders;
  shaders.sample = MarkedSample;
  vh::render::RenderStats stats;
  const vh::render::Image image = vh::render::Render(shaders, job, &stats);

  EXPECT_GT(stats.threads, 1);
  EXPECT_EQ(g_locks.exchange(0), 0);

  // Not vacuous: the counters are what every library of the process binds
  // to, and they see a lock taken inside a sample.
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "pthread_mutex_lock"),
            reinterpret_cast<void*>(&pthread_mutex_lock));
  std::mutex mutex;
  t_sampling = true;
  mutex.lock();
  mutex.unlock();
  t_sampling = false;
  EXPECT_EQ(g_locks.load(), 1);
  double alpha = 0.0;
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) {
    alpha += image.pixels[i];
  }
  EXPECT_GT(alpha, 1.0);
#endif
}

}  // namespace
