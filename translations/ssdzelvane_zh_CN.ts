<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en_US">
<context>
    <name>SSDZelvane</name>
    <message id="zel-242">
        <source>Drive Info</source>
        <translation>磁盘信息</translation>
    </message>
    <message id="zel-243">
        <source>Diagnostics</source>
        <translation>诊断</translation>
    </message>
    <message id="zel-244">
        <source>Utilities</source>
        <translation>实用工具</translation>
    </message>
    <message id="zel-245">
        <source>System 
Optimization</source>
        <translation>系统
优化</translation>
    </message>
    <message id="zel-246">
        <source>System Info</source>
        <translation>系统信息</translation>
    </message>
    <message id="zel-247">
        <source>There is a process running! Any action is not allowed!</source>
        <translation>有进程正在运行！当前不允许任何操作！</translation>
    </message>
    <message id="zel-248">
        <source>Model</source>
        <translation>型号</translation>
    </message>
    <message id="zel-249">
        <source>Firmware version</source>
        <translation>固件版本</translation>
    </message>
    <message id="zel-250">
        <source>Serial number</source>
        <translation>序列号</translation>
    </message>
    <message id="zel-251">
        <source>WWN</source>
        <translation>WWN</translation>
    </message>
    <message id="zel-252">
        <source>Connection speed</source>
        <translation>连接速度</translation>
    </message>
    <message id="zel-253">
        <source>Logical Drive Info</source>
        <translation>逻辑驱动器信息</translation>
    </message>
    <message id="zel-254">
        <source>Drive Health</source>
        <translation>磁盘健康状态</translation>
    </message>
    <message id="zel-255">
        <source>Estimated Life Remaining</source>
        <translation>预计剩余寿命</translation>
    </message>
    <message id="zel-256">
        <source>Total Bytes Written</source>
        <translation>总写入量</translation>
    </message>
    <message id="zel-257">
        <source>Current Temperature</source>
        <translation>当前温度</translation>
    </message>
    <message id="zel-258">
        <source>Drive Details</source>
        <translation>磁盘详细信息</translation>
    </message>
    <message id="zel-259">
        <source>SMART Details</source>
        <translation>SMART 详细信息</translation>
    </message>
    <message id="zel-260">
        <source>There is no recognized partition.</source>
        <translation>没有可识别的分区。</translation>
    </message>
    <message id="zel-261">
        <source>Quick Diagnostics Scan</source>
        <translation>快速诊断扫描</translation>
    </message>
    <message id="zel-262">
        <source>Full Diagnostics Scan</source>
        <translation>完整诊断扫描</translation>
    </message>
    <message id="zel-263">
        <source>Runs the drive's short SMART self-test, which checks the drive's main components. It takes about two minutes; you can keep using the computer meanwhile.</source>
        <translation>运行磁盘的 SMART 简短自检，检查磁盘的主要部件。约需两分钟，期间可继续使用电脑。</translation>
    </message>
    <message id="zel-264">
        <source>Runs the drive's extended SMART self-test, which also reads the whole storage area. It can take an hour or more, depending on the drive's capacity.</source>
        <translation>运行磁盘的 SMART 扩展自检，并读取整个存储区域。视磁盘容量而定，可能需要一小时或更久。</translation>
    </message>
    <message id="zel-265">
        <source>Driver Version:</source>
        <translation>驱动程序版本：</translation>
    </message>
    <message id="zel-266">
        <source>Run</source>
        <translation>运行</translation>
    </message>
    <message id="zel-267">
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message id="zel-268">
        <source>Diagnotics quick scan is done successsfully!</source>
        <translation>快速诊断扫描已成功完成！</translation>
    </message>
    <message id="zel-269">
        <source>Diagnotics quick scan is aborted!</source>
        <translation>快速诊断扫描已中止！</translation>
    </message>
    <message id="zel-270">
        <source>Diagnotics quick scan fails!</source>
        <translation>快速诊断扫描失败！</translation>
    </message>
    <message id="zel-271">
        <source>Diagnotics full scan is done successsfully!</source>
        <translation>完整诊断扫描已成功完成！</translation>
    </message>
    <message id="zel-272">
        <source>Diagnotics full scan is aborted!</source>
        <translation>完整诊断扫描已中止！</translation>
    </message>
    <message id="zel-273">
        <source>Diagnotics full scan fails!</source>
        <translation>完整诊断扫描失败！</translation>
    </message>
    <message id="zel-274">
        <source>Zelvane Version:</source>
        <translation>Zelvane 版本：</translation>
    </message>
    <message id="zel-275">
        <source>Operating System:</source>
        <translation>操作系统：</translation>
    </message>
    <message id="zel-276">
        <source>CPU:</source>
        <translation>处理器：</translation>
    </message>
    <message id="zel-277">
        <source>Usable RAM (MB):</source>
        <translation>可用内存 (MB)：</translation>
    </message>
    <message id="zel-278">
        <source>Base Board Vendor:</source>
        <translation>主板制造商：</translation>
    </message>
    <message id="zel-279">
        <source>Base Board Model:</source>
        <translation>主板型号：</translation>
    </message>
    <message id="zel-280">
        <source>SSD Optimization</source>
        <translation>SSD 优化</translation>
    </message>
    <message id="zel-281">
        <source>Auto schedule the SSD optimization</source>
        <translation>自动计划 SSD 优化</translation>
    </message>
    <message id="zel-282">
        <source>This function performs a Trim command on the selected SSD. The run time is several minutes. It needs a partition to execute.</source>
        <translation>此功能对所选 SSD 执行 Trim 命令，运行时间为数分钟。执行时需要一个分区。</translation>
    </message>
    <message id="zel-283">
        <source>OS Optimization</source>
        <translation>操作系统优化</translation>
    </message>
    <message id="zel-284">
        <source>Basic</source>
        <translation>基本</translation>
    </message>
    <message id="zel-285">
        <source>Advance</source>
        <translation>高级</translation>
    </message>
    <message id="zel-286">
        <source>Restore</source>
        <translation>还原</translation>
    </message>
    <message id="zel-287">
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message id="zel-288">
        <source>Optimize Option:</source>
        <translation>优化选项：</translation>
    </message>
    <message id="zel-289">
        <source>SSD Optimization is done!</source>
        <translation>SSD 优化已完成！</translation>
    </message>
    <message id="zel-290">
        <source>SSD Optimization is running!</source>
        <translation>SSD 优化正在运行！</translation>
    </message>
    <message id="zel-291">
        <source>OS Optimization is running!</source>
        <translation>操作系统优化正在运行！</translation>
    </message>
    <message id="zel-292">
        <source>Restore OS Optimization items is done.</source>
        <translation>已还原操作系统优化项目。</translation>
    </message>
    <message id="zel-293">
        <source>Apply OS Optimization is done.</source>
        <translation>已应用操作系统优化。</translation>
    </message>
    <message id="zel-294">
        <source>Security Erase</source>
        <translation>安全擦除</translation>
    </message>
    <message id="zel-295">
        <source>Firmware Update</source>
        <translation>固件更新</translation>
    </message>
    <message id="zel-296">
        <source>Zelvane Upgrade</source>
        <translation>Zelvane 升级</translation>
    </message>
    <message id="zel-297">
        <source>Export Log</source>
        <translation>导出日志</translation>
    </message>
    <message id="zel-298">
        <source>Security Erase returns the selected SSD to its factory performance: the drive's own erase command clears every block. All data on the drive is lost and cannot be recovered. The drive must not be the system drive and must hold no partition.</source>
        <translation>安全擦除可使所选 SSD 恢复出厂性能：由磁盘自身的擦除命令清除所有数据块。磁盘上的所有数据都将丢失且无法恢复。该磁盘不能是系统盘，且不能有任何分区。</translation>
    </message>
    <message id="zel-299">
        <source>Drive Detail Information:</source>
        <translation>磁盘详细信息：</translation>
    </message>
    <message id="zel-300">
        <source>SMART Detail Information:</source>
        <translation>SMART 详细信息：</translation>
    </message>
    <message id="zel-301">
        <source>Set Password command fail.</source>
        <translation>设置密码命令失败。</translation>
    </message>
    <message id="zel-302">
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message id="zel-303">
        <source>Security Erase Prepare command fail.</source>
        <translation>安全擦除准备命令失败。</translation>
    </message>
    <message id="zel-304">
        <source>Security Erase command fail.</source>
        <translation>安全擦除命令失败。</translation>
    </message>
    <message id="zel-305">
        <source>Flush Cache command fail.</source>
        <translation>刷新缓存命令失败。</translation>
    </message>
    <message id="zel-306">
        <source>Win 8 or above not support security erase!</source>
        <translation>Win 8 及以上版本不支持安全擦除！</translation>
    </message>
    <message id="zel-307">
        <source>Non-QUARN Product.</source>
        <translation>非 QUARN 产品。</translation>
    </message>
    <message id="zel-308">
        <source>This SSD is system drive and it can't do security erase.</source>
        <translation>此 SSD 为系统盘，无法执行安全擦除。</translation>
    </message>
    <message id="zel-309">
        <source>This SSD has some partitions, please delete all partitions before do security erase.</source>
        <translation>此 SSD 上存在分区，请先删除所有分区再执行安全擦除。</translation>
    </message>
    <message id="zel-310">
        <source>Target drive is frozen. Can't do security erase. Please try to hot plug the drive.</source>
        <translation>目标磁盘处于冻结状态，无法执行安全擦除。请尝试热插拔该磁盘。</translation>
    </message>
    <message id="zel-311">
        <source>Target drive is locked.</source>
        <translation>目标磁盘已锁定。</translation>
    </message>
    <message id="zel-312">
        <source>The operation will erase all data. Are you sure to do it?</source>
        <translation>此操作将擦除所有数据。确定要执行吗？</translation>
    </message>
    <message id="zel-313">
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message id="zel-314">
        <source>The last warning. Are you sure to do security erase?</source>
        <translation>最后警告。确定要执行安全擦除吗？</translation>
    </message>
    <message id="zel-316">
        <source>Export log file done.</source>
        <translation>日志文件导出完成。</translation>
    </message>
    <message id="zel-317">
        <source>Security Erase done. Please reboot system.</source>
        <translation>安全擦除完成，请重新启动系统。</translation>
    </message>
    <message id="zel-318">
        <source>Done</source>
        <translation>完成</translation>
    </message>
    <message id="zel-319">
        <source>Decrypt Log</source>
        <translation>解密日志</translation>
    </message>
    <message id="zel-320">
        <source>Decrypt Log Done!</source>
        <translation>日志解密完成！</translation>
    </message>
    <message id="zel-321">
        <source>Item</source>
        <translation>项目</translation>
    </message>
    <message id="zel-322">
        <source>Value</source>
        <translation>值</translation>
    </message>
    <message id="zel-323">
        <source>Description</source>
        <translation>说明</translation>
    </message>
    <message id="zel-324">
        <source>BIOS Version</source>
        <translation>BIOS 版本</translation>
    </message>
    <message id="zel-325">
        <source>Not Support Security Command, Can't do security erase!</source>
        <translation>不支持安全命令，无法执行安全擦除！</translation>
    </message>
    <message id="zel-326">
        <source>Prefetch / Automatic Defragmentation. You can refer to user guide for more detail.</source>
        <translation>预读取 / 自动碎片整理。详细信息请参阅用户指南。</translation>
    </message>
    <message id="zel-327">
        <source>Superfetch / Prefetch / Automatic Defragmentation. You can refer to user guide for more detail.</source>
        <translation>Superfetch / 预读取 / 自动碎片整理。详细信息请参阅用户指南。</translation>
    </message>
    <message id="zel-328">
        <source>Automatic Defragmentation / Large System Cache / Prefetch. You can refer to user guide for more detail.</source>
        <translation>自动碎片整理 / 大型系统缓存 / 预读取。详细信息请参阅用户指南。</translation>
    </message>
    <message id="zel-329">
        <source>Automatic Defragmentation / Hibernation / NTFS Memory Usage / Large System Cache / Superfetch / Prefetch / System Files in Memory. You can refer to user guide for more detail.</source>
        <translation>自动碎片整理 / 休眠 / NTFS 内存使用 / 大型系统缓存 / Superfetch / 预读取 / 系统文件驻留内存。详细信息请参阅用户指南。</translation>
    </message>
    <message id="zel-330">
        <source>System Optimization</source>
        <translation>系统优化</translation>
    </message>
    <message id="zel-331">
        <source>Target drive has been enabled security.</source>
        <translation>目标磁盘已启用安全功能。</translation>
    </message>
    <message id="zel-332">
        <source>R/W Cmd Ratio</source>
        <translation>读/写命令比例</translation>
    </message>
    <message id="zel-333">
        <source>ATA Command Summary</source>
        <translation>ATA 命令摘要</translation>
    </message>
    <message id="zel-334">
        <source>512 Byte</source>
        <translation>512 字节</translation>
    </message>
    <message id="zel-335">
        <source>4 KB</source>
        <translation>4 KB</translation>
    </message>
    <message id="zel-336">
        <source>64 KB</source>
        <translation>64 KB</translation>
    </message>
    <message id="zel-338">
        <source>32 KB</source>
        <translation>32 KB</translation>
    </message>
    <message id="zel-340">
        <source>Stopping Zelvane Service, all operations are not allowed in the mean time!</source>
        <translation>正在停止 Zelvane 服务，在此期间不允许任何操作！</translation>
    </message>
    <message id="zel-341">
        <source>Zelvane Service is stopped successfully!</source>
        <translation>Zelvane 服务已成功停止！</translation>
    </message>
    <message id="zel-342">
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message id="zel-343">
        <source>Hex</source>
        <translation>16进制</translation>
    </message>
    <message id="zel-344">
        <source>Current</source>
        <translation>当前值</translation>
    </message>
    <message id="zel-345">
        <source>Worst</source>
        <translation>最差值</translation>
    </message>
    <message id="zel-346">
        <source>Threshold</source>
        <translation>阈值</translation>
    </message>
    <message id="zel-347">
        <source>Raw</source>
        <translation>原始值</translation>
    </message>
    <message id="zel-348">
        <source>Please upgrade your Zelvane software to the latest version.</source>
        <translation>请将 Zelvane 软件升级到最新版本。</translation>
    </message>
    <message id="zel-349">
        <source>Firmware upgrade is complete. Please reboot the system to activate the new firmware.</source>
        <translation>固件升级完成。请重新启动系统以启用新固件。</translation>
    </message>
    <message id="zel-350">
        <source>Firmware upgrade failed.</source>
        <translation>固件升级失败。</translation>
    </message>
    <message id="zel-351">
        <source>Connection to server failed. Please make certain you have an internet connection and try again.</source>
        <translation>连接服务器失败。请确认网络连接正常后重试。</translation>
    </message>
    <message id="zel-352">
        <source>You already have the latest firmware version.</source>
        <translation>您的固件已是最新版本。</translation>
    </message>
    <message id="zel-354">
        <source>You already have the latest firmware version.</source>
        <translation>您的固件已是最新版本。</translation>
    </message>
    <message id="zel-355">
        <source>Firmware download failed. Please try downloading again.</source>
        <translation>固件下载失败，请重新下载。</translation>
    </message>
    <message id="zel-356">
        <source>You already have the latest version of Zelvane.</source>
        <translation>您的 Zelvane 已是最新版本。</translation>
    </message>
    <message id="zel-357">
        <source>This is not an QUARN product!</source>
        <translation>这不是 QUARN 产品！</translation>
    </message>
    <message id="zel-358">
        <source>Please upgrade firmware manually from the downloaded package.</source>
        <translation>请使用已下载的软件包手动升级固件。</translation>
    </message>
    <message id="zel-359">
        <source>You already have the latest firmware version.</source>
        <translation>您的固件已是最新版本。</translation>
    </message>
    <message id="zel-360">
        <source>No available SATA disk! Try using a windows AHCI driver for SATA controllers. This window will quit.</source>
        <translation>没有可用的 SATA 磁盘！请尝试为 SATA 控制器使用 Windows AHCI 驱动程序。此窗口将关闭。</translation>
    </message>
    <message id="zel-362">
        <source>Firmware upgrade is not supported on IDE and RAID mode.</source>
        <translation>IDE 和 RAID 模式下不支持固件升级。</translation>
    </message>
    <message id="zel-363">
        <source>Scheduled Trim performs trim function automatically by user specified interval.</source>
        <translation>计划 Trim 会按用户指定的间隔自动执行 Trim。</translation>
    </message>
    <message id="zel-364">
        <source>Trim is in progress.</source>
        <translation>Trim 正在进行中。</translation>
    </message>
    <message id="zel-365">
        <source>Query Supported Models List Error</source>
        <translation>查询支持型号列表出错</translation>
    </message>
    <message id="zel-366">
        <source>New SSD Zelvane version available. Update now?</source>
        <translation>有新版本的 SSD Zelvane 可用。是否立即更新？</translation>
    </message>
    <message id="zel-367">
        <source>Info</source>
        <translation>信息</translation>
    </message>
</context>
</TS>
