/*
 * Holds the window's translated wording as compile-time constants, each entry carrying its
 * English, Chinese and Japanese form side by side. Callers name an entry and pass it with the
 * language index to localised(), which does the UTF-8 decoding, so switching language means asking
 * again with another index. Lists are fixed-size arrays read by position, which makes their order
 * part of their meaning. The value formatters join some entries with numbers, and one parser
 * matches typed input against an entry, so wording, spaces and order matter beyond what is
 * displayed.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace sibilo
{
// One interface text in the three interface languages (UTF-8).
struct LocalisedText
{
    // Entries are filled by position: English, Chinese, Japanese. Leaving out the last string
    // still compiles and leaves a null pointer. The bytes go to fromUTF8 unchanged, so the
    // compiler must treat this source and its narrow strings as UTF-8.
    const char* english;
    const char* chinese;
    const char* japanese;
};

// Language index 1 picks Chinese, 2 Japanese; any other value (a damaged or foreign
// state included) English.
juce::String localised (const LocalisedText& text, int languageIndex);

// Chinese and Japanese texts are drawn with the CJK face.
bool isCjkLanguage (int languageIndex) noexcept;

// Every text of the window, in one place. Texts that never change with the language
// ("FFT", "dB", units, digits) are written where they are drawn.
namespace Texts
{
// --- On the controls ---
inline constexpr LocalisedText languageName { "English", "中文", "日本語" };
inline constexpr LocalisedText flatLevels { "Flat levels", "电平归零", "レベルをリセット" };
inline constexpr LocalisedText processingOn { "On", "启用", "有効" };
inline constexpr LocalisedText bypassed { "Bypass", "旁通", "バイパス" };

// Entry 0 does double duty: analysisLine returns it as the whole status text when spectral mode is
// off. The outer braces belong to std::array, the inner ones to the array inside it.
inline constexpr std::array<LocalisedText, 2> modeItems { {
    { "Filter bank (IIR)", "滤波器组 (IIR)", "フィルター (IIR)" },
    { "Spectral (FFT)", "频谱分析 (FFT)", "スペクトル (FFT)" },
} };

// Position is what identifies a waveform here. Too many entries fail to compile, but too few leave
// null strings at the end, so change the count together with the list.
inline constexpr std::array<LocalisedText, 7> carrierItems { {
    { "Pink noise", "粉红噪音", "ピンクノイズ" },
    { "Fixed-seed pink", "固定种子粉红噪音", "固定シード・ピンク" },
    { "Sine", "正弦波", "正弦波" },
    { "Triangle", "三角波", "三角波" },
    { "Square", "方波", "矩形波" },
    { "Sawtooth", "锯齿波", "のこぎり波" },
    { "Half sine (DC removed)", "半正弦波（去直流）", "半正弦波（DC 除去）" },
} };

// --- Words inside value texts ---
inline constexpr LocalisedText narrow { "Narrow", "最窄", "最狭" };
// formatBandwidth shows this from 200 upwards. The parser needs no match for it, since a text
// without a positive number already reads as 200. The word for the narrow end differs:
// parseBandwidth looks for its Chinese and Japanese forms from this table and for "narrow" as a
// literal of its own.
inline constexpr LocalisedText open { "Open", "全开", "全開" };
// Stands for a low delay of exactly 0 in formatLowDelay.
inline constexpr LocalisedText automatic { "Auto", "自动", "自動" };

// --- Painted on the main view ---
inline constexpr LocalisedText channelsCaption { "Channels", "通道数量", "バンド数" };
inline constexpr LocalisedText carrierCaption { "Carrier", "载波", "キャリア" };
inline constexpr LocalisedText noiseWidthCaption { "Noise width", "噪音宽度", "ノイズ幅" };
inline constexpr LocalisedText modeCaption { "Mode", "模式", "モード" };
inline constexpr LocalisedText lowDelayCaption { "LF delay", "低频延迟", "低域遅延" };
inline constexpr LocalisedText gainPeakCaption { "Gain + peak", "增益 + 峰值", "ゲイン + ピーク" };
// The closing space is part of the text, because analysisLine appends the number directly: "LF
// analysis 10.7 ms / 512 taps".
inline constexpr LocalisedText analysisPrefix { "LF analysis ", "低频分析 ", "低域解析 " };
// Starts with a space for the same reason, as it follows the tap count directly.
inline constexpr LocalisedText tapsUnit { " taps", " 抽头", " タップ" };
inline constexpr LocalisedText outputCaption { "Output", "输出", "出力" };
inline constexpr LocalisedText channelBankCaption { "Channel bank", "频谱通道", "周波数バンド" };
inline constexpr LocalisedText aboutTitle { "About Vestral Sibilo", "关于 Vestral Sibilo 思比洛",
                                            "Vestral Sibilo について" };

// In the order of the knob row: start, end, attack, release, inputWidth,
// carrierBandwidth, sampleRate, bitDepth.
inline constexpr std::array<LocalisedText, 8> knobCaptions { {
    { "Min Hz", "最小频率", "最低周波数" },
    { "Max Hz", "最大频率", "最高周波数" },
    { "Attack", "起音", "アタック" },
    { "Release", "释音", "リリース" },
    { "Input width", "输入宽度", "入力の幅" },
    { "Bandwidth", "载波带宽", "キャリア帯域" },
    { "Sample rate", "采样率", "サンプルレート" },
    { "Bit depth", "位深", "ビット深度" },
} };

// --- Tooltips ---
namespace Tooltips
{
inline constexpr LocalisedText language { "Click to cycle English, Chinese and Japanese.",
                                          "点击循环切换中文、English、日本語。",
                                          "クリックで英語・中国語・日本語を切り替え。" };
inline constexpr LocalisedText bypass { "Enable or bypass processing; host delay stays compensated.",
                                        "启用或旁通处理，保留宿主延迟补偿。",
                                        "処理の有効・バイパスを切り替え。遅延補正は維持。" };
// The band count and the reset level are written out in the wording, so all three strings need
// editing if either changes.
inline constexpr LocalisedText flatLevels { "Reset all 128 band gains to 0 dB.", "全部 128 条通道增益恢复为 0 dB。",
                                            "全 128 バンドのゲインを 0 dB に戻す。" };
// Adjacent literals are joined without a separator, so a piece that breaks between words must end
// in its own space.
inline constexpr LocalisedText carrier { "Select excitation waveform; periodic carriers use each band's centre "
                                         "frequency.",
                                         "选择激励波形；周期载波使用各通道的中心频率。",
                                         "励振波形を選択。周期波形は各バンドの中心周波数で発振。" };
// The languages state the same limit differently: English and Chinese say above 22, Japanese says
// 23 or more.
inline constexpr LocalisedText bands { "8-22 bands fit; above 22 scroll horizontally. Below 8 keeps the same width.",
                                       "8–22 通道自动调宽；超过 22 横向滚动，少于 8 宽度固定。",
                                       "8～22 バンドは幅を自動調整。23 以上は横スクロール。8 未満は固定幅。" };
inline constexpr LocalisedText mode { "IIR: bandpass filters measure band levels. FFT: frequency-warped spectral power "
                                      "analysis.",
                                      "IIR：带通滤波器组提取通道电平；FFT：频率弯曲频谱分析提取通道功率。",
                                      "IIR：帯域フィルターでレベルを検出。FFT：周波数ワーピングで帯域パワーを解析。" };
inline constexpr LocalisedText frame { "128-4096 analysis taps. Larger sizes improve separation but increase latency "
                                       "and CPU load.",
                                       "128–4096 分析抽头；越大分离度越高，延迟与 CPU 占用越高。",
                                       "128～4096 タップ。大きいほど分離性能・遅延・CPU 負荷が増加。" };
inline constexpr LocalisedText lowDelay { "Low-band analysis budget. Auto uses the selected FFT size; actual delay is "
                                          "shown above.",
                                          "低频分析时间预算；自动使用完整 FFT 档位，生效时间见上方。",
                                          "低域の解析時間。自動では FFT 長を最大限使用。実際の値は上に表示。" };
// Refers to the first two entries of carrierItems, the only noise carriers in that list.
inline constexpr LocalisedText noiseWidth { "Stereo width for pink-noise carriers only. 0% mono, 100% stereo.",
                                            "仅两种粉红噪音可用；0% 单声道，100% 立体声。",
                                            "ピンクノイズ専用の幅。0% モノ、100% ステレオ。" };
inline constexpr LocalisedText gain { "Output gain and peak level. Double-click resets to -3 dB.",
                                      "输出增益与峰值电平；双击恢复 −3 dB。",
                                      "出力ゲインとピーク。ダブルクリックで −3 dB。" };

// In the order of the knob row.
inline constexpr std::array<LocalisedText, 8> knobs { {
    { "First channel centre frequency; also used for a single channel.", "第一个通道的中心频率，单通道也使用此值。",
      "最初のバンドの中心周波数。1 バンド時もこの値を使用。" },
    { "Last channel centre frequency; inactive for one channel, limited by sample rate.",
      "最后一个通道的中心频率；单通道时禁用，受采样率限制。",
      "最後のバンドの中心周波数。1 バンド時は無効。サンプルレートで制限。" },
    { "Envelope attack; default 0.5 ms.", "包络起音，默认 0.5 ms。", "エンベロープのアタック。初期値 0.5 ms。" },
    { "Envelope release; default 6 ms.", "包络释音，默认 6 ms。", "エンベロープのリリース。初期値 6 ms。" },
    { "Adjust input stereo width before all processing. 0% mono, 100% original.",
      "所有处理前先调节输入宽度；0% 单声道，100% 原始。", "全処理の前に入力幅を調整。0% モノ、100% 元の幅。" },
    { "Carrier filter only. Left: narrow, Q at least 16; middle: reference; right: open. Sine bypasses it.",
      "调节载波带宽；最左 Q≥16，中间基准，最右全开；正弦载波直通。",
      "キャリア帯域のみ。左端は Q≥16、中央は基準、右端は全開。正弦波はバイパス。" },
    { "8000 Hz to project rate. Maximum follows the project; conversion delay is compensated.",
      "8000 Hz 至工程采样率；最大值跟随工程，转换延迟自动补偿。",
      "8000 Hz～プロジェクトの値。最大で自動追従。変換遅延も補正。" },
    { "4.0-32.0 bits with fractional steps. 32 preserves floating-point precision.",
      "4.0–32.0 bit，支持小数；32 时保留浮点精度。", "4.0～32.0 bit。小数にも対応。32 では浮動小数点精度を維持。" },
} };

// Follows each band fader's frequency span.
inline constexpr LocalisedText drawingHint { "Drag across bands to draw gains; double-click: 0 dB.",
                                             "按住划动调节多通道；双击：0 dB。",
                                             "ドラッグで複数バンドを調整。ダブルクリック：0 dB。" };
} // namespace Tooltips

// --- The About view ---
namespace About
{
inline constexpr LocalisedText tagline { "Turn any sound into noise", "「思比洛」把任何声音变成噪音",
                                         "あらゆる音をノイズに" };
inline constexpr LocalisedText versionLabel { "Version", "版本", "バージョン" };
inline constexpr LocalisedText buildLabel { "Build", "构建", "ビルド" };
inline constexpr LocalisedText projectHeading { "Project & use", "项目与使用", "プロジェクトと利用" };
// The Chinese string sets its own line break with \n, which breakLinesToFit keeps; the other two
// have none and depend on the available width.
inline constexpr LocalisedText projectParagraph {
    "A noise vocoder with independent band carriers, made for lo-fi music and sound design. A free project by ORVANE "
    "Brumelith; usable in commercial music.",
    "以独立频谱载波重塑声音，用于低保真音乐与声音设计\n由 ORVANE Brumelith 免费提供，可用于商业音乐创作",
    "帯域ごとの独立キャリアで音を再構成。Lo-Fi 音楽やサウンドデザインに。ORVANE Brumelith "
    "が無料提供。商用音楽にも使用できます。"
};
inline constexpr LocalisedText creditsHeading { "Credits & notice", "致谢与声明", "クレジットと注意事項" };
inline constexpr LocalisedText conceptCredit { "Concept, DSP architecture, presets and interface:",
                                               "产品构思、DSP 核心架构、预设与界面设计：",
                                               "企画・DSP 基本設計・プリセット・UI デザイン：" };
// The English string ends in a space to set off text that follows on the same line; the full-width
// colon of the others brings its own gap.
inline constexpr LocalisedText programmingCredit { "Programming, integration and debugging assistance: ",
                                                   "程序实现、工程集成与调试辅助：",
                                                   "プログラム実装・統合・デバッグ支援：" };
// The Japanese literal is split inside a word. Nothing of this shows, because the pieces are
// joined before decoding and each ends on a whole character.
inline constexpr LocalisedText notice {
    "Thanks to the JUCE project. Third-party components retain their own licences. Provided as-is, without warranty.",
    "感谢 JUCE 项目提供基础框架\n第三方组件遵循各自许可；本软件按现状提供，不作担保",
    "基盤を提供する JUCE プロジェクトに感謝します。第三者コンポーネントは各ライセンスに従います。本ソフトウェアは無保"
    "証です。"
};
} // namespace About
} // namespace Texts
} // namespace sibilo
