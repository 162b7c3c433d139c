#include "toolkit/realtime.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>

namespace {

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString refused(const QString& why)
{
    return QStringLiteral("Gerçek zamanlı öncelik verilmedi (%1): izleme normal öncelikle sürüyor.")
        .arg(why);
}

// RLIMIT_RTPRIO's soft limit, which is the one the kernel holds an
// unprivileged thread to: "RLIMIT_RTPRIO 0", "RLIMIT_RTPRIO sınırsız".
QString limitText()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_RTPRIO, &limit) != 0)
        return QStringLiteral("RLIMIT_RTPRIO okunamadı: %1").arg(systemText(errno));
    if (limit.rlim_cur == RLIM_INFINITY)
        return QStringLiteral("RLIMIT_RTPRIO sınırsız");
    return QStringLiteral("RLIMIT_RTPRIO %1").arg(qulonglong(limit.rlim_cur));
}

bool limitAllows(int priority)
{
    rlimit limit{};
    return ::getrlimit(RLIMIT_RTPRIO, &limit) == 0 &&
           (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= rlim_t(priority));
}

RealtimeOutcome refusal(const QString& why)
{
    return {false, 0, refused(why)};
}

} // namespace

// The call is made whatever the limit says: a process with CAP_SYS_NICE gets
// any priority, and the kernel alone knows whether it has it.
RealtimeOutcome askRealtimePriority(int priority)
{
    const int least = ::sched_get_priority_min(SCHED_FIFO);
    const int most = ::sched_get_priority_max(SCHED_FIFO);
    if (priority < least || priority > most)
        return refusal(QStringLiteral("istenen %1, SCHED_FIFO %2 ile %3 arası")
                           .arg(priority)
                           .arg(least)
                           .arg(most));
    sched_param parameters{};
    parameters.sched_priority = priority;
    const int error = ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &parameters);
    if (error == 0)
        return {true, priority, {}};
    // Refused within the limit: a control group with no real-time time of its
    // own, a security module; the system's text says which.
    if (error == EPERM && limitAllows(priority))
        return refusal(
            QStringLiteral("istenen %1, %2: %3").arg(priority).arg(limitText(), systemText(error)));
    if (error == EPERM)
        return refusal(QStringLiteral("istenen %1, %2").arg(priority).arg(limitText()));
    return refusal(QStringLiteral("istenen %1: %2").arg(priority).arg(systemText(error)));
}

RealtimeOutcome askRealtimePriorityBelow(int priority, const RealtimeOutcome& above)
{
    if (!above.granted)
        return {false, 0, above.refusal};
    if (priority >= above.priority)
        return refusal(QStringLiteral("istenen %1, üstündeki iş parçacığının %2 önceliğinden "
                                      "düşük değil")
                           .arg(priority)
                           .arg(above.priority));
    return askRealtimePriority(priority);
}
