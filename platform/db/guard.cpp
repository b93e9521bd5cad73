#include "platform/db/guard.h"

#include "platform/component/component.h"
#include "platform/db/dbtypes.h"
#include "platform/rtl/sysutils.h"

#include <exception>

namespace db {

bool guarded(const std::function<void()>& fn, const std::function<void(const QString&)>& report) {
    auto say = [&](const QString& text) {
        if (report) report(text);
    };
    try {
        fn();
        return true;
    } catch (const AbortSignal&) {
        // the platform's silent abort: neither shown nor logged
    } catch (const DatabaseError& e) {
        say(e.message);
    } catch (const rtl::Exception& e) {
        say(e.message());
    } catch (const component::ComponentError& e) {
        say(e.message());
    } catch (const std::exception& e) {
        say(QString::fromUtf8(e.what()));
    } catch (...) {
        say(QStringLiteral("Unknown error"));
    }
    return false;
}

} // namespace db
