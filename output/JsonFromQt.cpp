/*
 * Converts a QJsonValue tree into json::Value recursively, array elements and object members
 * included. Numbers that Qt reports as 64-bit integers stay whole, and every other number becomes
 * a double. Strings and object keys pass through counting::nativeBytes, which yields their byte
 * form. Null, undefined and any other type map to null.
 */
#include "output/JsonFromQt.h"

#include "output/QtText.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVariant>

namespace report {

json::Value jsonFromQt(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return json::Value(value.toBool());
    case QJsonValue::Double: {
        // toVariant reports LongLong when the value holds an integer; that case keeps the exact
        // number instead of going through a double.
        const QVariant number = value.toVariant();
        if (number.typeId() == QMetaType::LongLong)
            return json::Value(static_cast<long long>(number.toLongLong()));
        return json::Value(value.toDouble());
    }
    case QJsonValue::String:
        return json::Value(counting::nativeBytes(value.toString()).toStdString());
    case QJsonValue::Array: {
        json::Array a;
        for (const QJsonValue &element : value.toArray())
            a.push_back(jsonFromQt(element));
        return json::Value(std::move(a));
    }
    case QJsonValue::Object: {
        json::Object o;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            o.insert_or_assign(counting::nativeBytes(it.key()).toStdString(), jsonFromQt(it.value()));
        return json::Value(std::move(o));
    }
    default:
        return json::Value();
    }
}

} // namespace report
