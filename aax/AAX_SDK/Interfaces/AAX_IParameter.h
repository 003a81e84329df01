// A parameter as the library and the framework's client see it, and its copyable value.
#pragma once

#include "AAX_CString.h"
#include "AAX_Enums.h"

// Forward declarations are enough because the delegates only pass through this header as pointers
// or references.
class AAX_IAutomationDelegate;
class AAX_ITaperDelegateBase;
class AAX_IDisplayDelegateBase;

// Longest identifier plus its NUL.
enum : int32_t { eParemeterDefaultMaxIdentifierSize = 32 };

// A value holder separate from the parameter. Its getters have the same signatures as
// AAX_IParameter's GetValueAs methods, so code can read a snapshot and a live parameter the same
// way.
class AAX_IParameterValue
{
public:
    // A virtual destructor lets a value made by Clone or by AAX_IParameter::CloneValue be deleted
    // through this interface.
    virtual ~AAX_IParameterValue() = default;                     // 0
    // Returns a new object through the interface, so the copy keeps its concrete type.
    virtual AAX_IParameterValue* Clone() const = 0;               // 1
    virtual AAX_CParamID Identifier() const = 0;                  // 2
    // Each getter writes through a pointer and returns bool, not an AAX_Result.
    virtual bool GetValueAsBool (bool* value) const = 0;          // 3
    virtual bool GetValueAsInt32 (int32_t* value) const = 0;      // 4
    virtual bool GetValueAsFloat (float* value) const = 0;        // 5
    virtual bool GetValueAsDouble (double* value) const = 0;      // 6
    virtual bool GetValueAsString (AAX_IString* value) const = 0; // 7
};

// Parameters are read and written on the host's threads as the host calls the effect; no locks.
class AAX_IParameter
{
public:
    // A virtual destructor lets a parameter be deleted through this interface. The trailing
    // numbers count its methods in declaration order, starting with the destructor.
    virtual ~AAX_IParameter() = default;                                                         // 0
    // Gives the same value type that AAX_IParameterValue::Clone returns.
    virtual AAX_IParameterValue* CloneValue() const = 0;                                         // 1
    virtual AAX_CParamID Identifier() const = 0;                                                 // 2
    virtual void SetName (const AAX_CString& name) = 0;                                          // 3
    virtual const AAX_CString& Name() const = 0;                                                 // 4
    virtual void AddShortenedName (const AAX_CString& name) = 0;                                 // 5
    // Returns a const reference to a name chosen by length from those added with AddShortenedName;
    // ClearShortenedNames removes them all.
    virtual const AAX_CString& ShortenedName (int32_t length) const = 0;                         // 6
    virtual void ClearShortenedNames() = 0;                                                      // 7
    virtual bool Automatable() const = 0;                                                        // 8
    // Takes a raw pointer, so the parameter holds the delegate without this signature passing
    // ownership.
    virtual void SetAutomationDelegate (AAX_IAutomationDelegate* delegate) = 0;                  // 9
    // Touch and Release take nothing and return nothing, so a result from the host cannot be seen
    // through these two calls.
    virtual void Touch() = 0;                                                                    // 10
    virtual void Release() = 0;                                                                  // 11
    // The normalised value is a double; the real value is reached through the taper delegate set
    // with SetTaperDelegate.
    virtual void SetNormalizedValue (double value) = 0;                                          // 12
    virtual double GetNormalizedValue() const = 0;                                               // 13
    virtual void SetNormalizedDefaultValue (double value) = 0;                                   // 14
    virtual double GetNormalizedDefaultValue() const = 0;                                        // 15
    virtual void SetToDefaultValue() = 0;                                                        // 16
    // The step count drives the conversions below between a step index and a normalised value.
    virtual void SetNumberOfSteps (uint32_t steps) = 0;                                          // 17
    virtual uint32_t GetNumberOfSteps() const = 0;                                               // 18
    virtual uint32_t GetStepValue() const = 0;                                                   // 19
    // The step conversions are const: they only translate, and SetStepValue is the call that
    // changes the value.
    virtual double GetNormalizedValueFromStep (uint32_t step) const = 0;                         // 20
    virtual uint32_t GetStepValueFromNormalizedValue (double value) const = 0;                   // 21
    virtual void SetStepValue (uint32_t step) = 0;                                               // 22
    // Both GetValueString overloads write into a caller-supplied AAX_CString; this one also takes
    // a maximum length.
    virtual bool GetValueString (int32_t maxLength, AAX_CString* text) const = 0;                // 23
    virtual bool GetValueString (AAX_CString* text) const = 0;                                   // 24
    // The GetNormalizedValueFrom calls are const and convert a typed value without storing it; the
    // result is written through the pointer and success is returned as bool.
    virtual bool GetNormalizedValueFromBool (bool value, double* normalized) const = 0;          // 25
    virtual bool GetNormalizedValueFromInt32 (int32_t value, double* normalized) const = 0;      // 26
    virtual bool GetNormalizedValueFromFloat (float value, double* normalized) const = 0;        // 27
    virtual bool GetNormalizedValueFromDouble (double value, double* normalized) const = 0;      // 28
    virtual bool GetNormalizedValueFromString (const AAX_CString& text, double* normalized) const = 0; // 29
    // The reverse conversions also leave the parameter unchanged and write the typed result
    // through a pointer.
    virtual bool GetBoolFromNormalizedValue (double normalized, bool* value) const = 0;          // 30
    virtual bool GetInt32FromNormalizedValue (double normalized, int32_t* value) const = 0;      // 31
    virtual bool GetFloatFromNormalizedValue (double normalized, float* value) const = 0;        // 32
    virtual bool GetDoubleFromNormalizedValue (double normalized, double* value) const = 0;      // 33
    // The output text here is passed by reference, while GetValueString takes a pointer.
    virtual bool GetStringFromNormalizedValue (double normalized, int32_t maxLength, AAX_CString& text) const = 0; // 34
    virtual bool GetStringFromNormalizedValue (double normalized, AAX_CString& text) const = 0;  // 35
    // Takes an AAX_CString, while SetValueWithString takes an AAX_IString.
    virtual bool SetValueFromString (const AAX_CString& text) = 0;                               // 36
    // Same signatures as AAX_IParameterValue's getters.
    virtual bool GetValueAsBool (bool* value) const = 0;                                         // 37
    virtual bool GetValueAsInt32 (int32_t* value) const = 0;                                     // 38
    virtual bool GetValueAsFloat (float* value) const = 0;                                       // 39
    virtual bool GetValueAsDouble (double* value) const = 0;                                     // 40
    virtual bool GetValueAsString (AAX_IString* value) const = 0;                                // 41
    // Each SetValueWith setter reports through bool whether the value was taken.
    virtual bool SetValueWithBool (bool value) = 0;                                              // 42
    virtual bool SetValueWithInt32 (int32_t value) = 0;                                          // 43
    virtual bool SetValueWithFloat (float value) = 0;                                            // 44
    virtual bool SetValueWithDouble (double value) = 0;                                          // 45
    virtual bool SetValueWithString (const AAX_IString& value) = 0;                              // 46
    virtual void SetType (AAX_EParameterType type) = 0;                                          // 47
    virtual AAX_EParameterType GetType() const = 0;                                              // 48
    virtual void SetOrientation (AAX_EParameterOrientation orientation) = 0;                     // 49
    virtual AAX_EParameterOrientation GetOrientation() const = 0;                                // 50
    // Takes the non-template base, so one slot accepts a taper delegate of any value type;
    // preserveValue chooses whether the current value is kept across the change.
    virtual void SetTaperDelegate (AAX_ITaperDelegateBase& delegate, bool preserveValue) = 0;    // 51
    // Takes the non-template display base for the same reason, any value type through one slot.
    virtual void SetDisplayDelegate (AAX_IDisplayDelegateBase& delegate) = 0;                    // 52
    // Unlike SetNormalizedValue, which returns nothing, this update returns an AAX_Result.
    virtual AAX_Result UpdateNormalizedValue (double normalized) = 0;                            // 53: the host's update
};
