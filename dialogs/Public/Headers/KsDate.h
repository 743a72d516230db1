// Script dates: a host date-time record becomes a Date object of the host's scripting layer.
// The record is written as a text that the layer's Date constructor reads, a constructor call
// of that text is evaluated in the layer, and the milliseconds, which the text does not carry,
// are set afterwards.
#pragma once
#include <TarvCabHFT.h>
#include <TarvDateHFT.h>

#include <string>

namespace KsDate {

// Handles of the scripting layer, never looked into here.
using Context = void*;
using Object = void*;
using Cell = void*; // a script value cell that receives the Date

// The scripting-table operations the conversion makes, by role.
class Layer {
public:
    virtual ~Layer() = default;
    // The current script context, begun for this conversion.
    virtual Context BeginContext() = 0;
    // A new script object to evaluate in.
    virtual Object NewObject(Context context) = 0;
    // The object's event cabinet "Event", which the conversion fills.
    virtual TarvCab EventCabinet(Object object) = 0;
    // Evaluates one line of script in the object; the object it answers.
    virtual Object Evaluate(Context context, Object object, const char* script) = 0;
    // Calls a method of the object with one number.
    virtual void CallMethod(Object object, const char* method, double argument) = 0;
    // Puts the object into the cell, replacing what it held.
    virtual void Store(Cell out, Object value) = 0;
    virtual void EndContext(Context context) = 0;
};

// The layer the conversion uses (the host's scripting table "KsHFT" while none is set);
// answers the one it replaces.
Layer* SetLayer(Layer* layer);

// The script that constructs the record's Date: new Date("d MMMM yyyy HH:MM:ss GMT"), with
// the month's English name; a month outside 1 to 12 is left as "$$$".
std::string DateScript(const TarvDateRec& record);

} // namespace KsDate

// Replaces the cell's value by a new Date of the scripting layer for the record.  Without the
// scripting table, or when a layer operation fails, throws the script-layer exception
// (HxUtil::CErr from "CKsExceptions").
void SetKsDateValue(KsDate::Cell out, const TarvDateRec& record);
