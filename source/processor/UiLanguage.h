#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

namespace sibilo
{
// The interface language, kept by the processor so that it survives the editor and
// is saved with the project (as "en", "zh" or "ja").
enum class UiLanguage : int32_t
{
    english = 0,
    chinese = 1,
    japanese = 2,
};

inline constexpr int uiLanguageCount = 3;

// Any stored number as a language; unknown values are English.
inline constexpr UiLanguage uiLanguageFromIndex (int32_t index) noexcept
{
    return index == 1 ? UiLanguage::chinese : index == 2 ? UiLanguage::japanese : UiLanguage::english;
}

// The saved code; exactly "zh" and "ja" select those languages, anything else English.
inline constexpr UiLanguage uiLanguageFromCode (std::string_view code) noexcept
{
    return code == "ja" ? UiLanguage::japanese : code == "zh" ? UiLanguage::chinese : UiLanguage::english;
}

inline constexpr const char* uiLanguageCode (UiLanguage language) noexcept
{
    return language == UiLanguage::chinese ? "zh" : language == UiLanguage::japanese ? "ja" : "en";
}

// English, Chinese, Japanese, English ...: the language button's order, from the
// stored number. A number outside 0..2 (a foreign state) comes back into range as
// (number + 1) mod 3, a negative remainder counting as English; the sum is taken in
// 64 bits so that the largest number has a next one too.
inline constexpr UiLanguage nextUiLanguage (int32_t storedIndex) noexcept
{
    return uiLanguageFromIndex ((int32_t) (((int64_t) storedIndex + 1) % uiLanguageCount));
}

// The processor's language setting: one lock-free 32-bit value shared by the editor,
// state loading and state saving, read and written whole.
class UiLanguageSetting
{
public:
    UiLanguage get() const noexcept { return uiLanguageFromIndex (value.load()); }
    void set (UiLanguage language) noexcept { value.store ((int32_t) language); }

    // The raw stored number (which may be any value a state or a caller wrote).
    int32_t rawValue() const noexcept { return value.load(); }
    void setRawValue (int32_t v) noexcept { value.store (v); }

private:
    std::atomic<int32_t> value { 0 };
    static_assert (std::atomic<int32_t>::is_always_lock_free);
};
} // namespace sibilo
