# Lists files larger than a size
function Get-Large {
    param([int]$Size = 100)
    foreach ($f in Get-ChildItem) {
        if ($f.Length -gt $Size) {
            Write-Output "large: $($f.Name)"
        }
    }
}
Get-Large -Size 10
